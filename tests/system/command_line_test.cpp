#include "platform/system/command_line.h"

#include <gtest/gtest.h>

#include "platform/base/text.h"

namespace lumexo {
namespace {

std::string Joined(const std::vector<std::u16string>& parts) {
    std::string out;
    for (const auto& part : parts)
        out += "[" + U8(part) + "]";
    return out;
}

TEST(CommandLineTest, TextBehindTheProgramName) {
    struct {
        std::vector<const char*> argv;
        std::string expected;
    } kCases[] = {
        {{"prog"}, ""},
        {{"prog", "-move \"a b\" \"c\""}, "-move \"a b\" \"c\""},
        {{"prog", "  leading and trailing  "}, "  leading and trailing  "},
        {{"prog", "a", "b c", "d"}, "a b c d"},
        {{"prog", ""}, ""},
        {{"prog", "", "x"}, " x"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(CommandLineText(static_cast<int>(c.argv.size()), c.argv.data()), c.expected)
            << "argc " << c.argv.size() << ", expected \"" << c.expected << "\"";
    }
    EXPECT_EQ(CommandLineText(0, nullptr), "");
}

TEST(CommandLineTest, SplitsWithTheOriginalQuotingRules) {
    struct {
        const char16_t* line;
        const char* expected;
    } kCases[] = {
        {u"prog a b", "[prog][a][b]"},
        {u"  prog \t a\t\tb  ", "[prog][a][b]"},
        {u"\"C:/Program Files/x.exe\" \"%1\" %*", "[C:/Program Files/x.exe][%1][%*]"},
        {u"prog \"a b\" c", "[prog][a b][c]"},
        {u"prog a\"b c\"d", "[prog][ab cd]"},
        {u"prog \"\"", "[prog][]"},
        {u"prog \"a \"\"quoted\"\" word\"", "[prog][a \"quoted\" word]"},
        {u"prog a\\\\b", "[prog][a\\\\b]"},
        {u"prog a\\\\\"b c\"", "[prog][a\\b c]"},
        {u"prog a\\\"b", "[prog][a\"b]"},
        {u"prog a\\\\\\\"b", "[prog][a\\\"b]"},
        {u"prog \"unterminated arg", "[prog][unterminated arg]"},
        // The program name keeps its backslashes and only groups with quotation marks.
        {u"\"C:\\dir\\\"x.exe a", "[C:\\dir\\x.exe][a]"},
        {u"C:\\dir\\x.exe", "[C:\\dir\\x.exe]"},
        {u"", ""},
        {u"   ", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Joined(CommandLineToArgv(c.line)), c.expected) << U8(c.line);
}

TEST(CommandLineTest, ParameterTextHasNoProgramName) {
    EXPECT_EQ(Joined(SplitCommandLineArguments(u"\"a b\" c\\\"d")), "[a b][c\"d]");
    EXPECT_EQ(Joined(SplitCommandLineArguments(u"")), "");
    EXPECT_EQ(Joined(SplitCommandLineArguments(u"\"x\\y\" z")), "[x\\y][z]");
}

}  // namespace
}  // namespace lumexo
