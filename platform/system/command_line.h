#pragma once
// Command lines as the original platform knows them: one text, split into arguments by the
// program that receives it.
//
// Programs started here receive their parameter text as one argument (see shell_execute.h),
// so CommandLineText() gives a child back exactly the text its starter passed. Command lines
// stored as text (the file associations' commands) are split with the original platform's
// rules:
//   - arguments are separated by spaces and tabs outside double quotation marks;
//   - a double quotation mark starts or ends a quoted part and is removed; inside a quoted
//     part, two quotation marks in a row give one literal mark;
//   - 2n backslashes before a quotation mark give n backslashes (the mark then quotes), 2n+1
//     give n backslashes and a literal mark; other backslashes are literal;
//   - the program name (the first argument of a whole command line) is simpler: quotation
//     marks only group, and backslashes are always literal.

#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

// The text behind the program name: argv[1] when there is exactly one argument, the arguments
// joined by one space otherwise, empty without arguments.
std::string CommandLineText(int argc, const char* const* argv);

// Splits a whole command line: the program name first, then its arguments.
std::vector<std::u16string> CommandLineToArgv(std::u16string_view commandLine);

// Splits a parameter text (no program name in front) into arguments.
std::vector<std::u16string> SplitCommandLineArguments(std::u16string_view text);

}  // namespace lumexo
