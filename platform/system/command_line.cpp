#include "platform/system/command_line.h"

namespace lumexo {
namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

size_t SkipBlanks(std::u16string_view text, size_t i) {
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return i;
}

// One argument starting at `i` (not at a blank); returns the index behind it.
size_t TakeArgument(std::u16string_view text, size_t i, std::u16string* argument) {
    bool quoted = false;
    while (i < text.size()) {
        char16_t c = text[i];
        if (!quoted && IsBlank(c))
            break;
        if (c == u'\\') {
            size_t backslashes = 0;
            while (i < text.size() && text[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < text.size() && text[i] == u'"') {
                argument->append(backslashes / 2, u'\\');
                if (backslashes % 2 == 1) {
                    argument->push_back(u'"');
                    ++i;
                }
                // An even count leaves the mark to quote, handled on the next turn.
            } else {
                argument->append(backslashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                argument->push_back(u'"');
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        argument->push_back(c);
        ++i;
    }
    return i;
}

void AppendArguments(std::u16string_view text, size_t i, std::vector<std::u16string>* out) {
    for (i = SkipBlanks(text, i); i < text.size(); i = SkipBlanks(text, i)) {
        std::u16string argument;
        i = TakeArgument(text, i, &argument);
        out->push_back(std::move(argument));
    }
}

}  // namespace

std::string CommandLineText(int argc, const char* const* argv) {
    if (argc <= 1 || !argv)
        return {};
    if (argc == 2)
        return argv[1] ? argv[1] : "";
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text.push_back(' ');
        if (argv[i])
            text += argv[i];
    }
    return text;
}

std::vector<std::u16string> CommandLineToArgv(std::u16string_view commandLine) {
    std::vector<std::u16string> out;
    size_t i = SkipBlanks(commandLine, 0);
    if (i == commandLine.size())
        return out;
    std::u16string program;
    bool quoted = false;
    for (; i < commandLine.size(); ++i) {
        char16_t c = commandLine[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsBlank(c))
            break;
        program.push_back(c);
    }
    out.push_back(std::move(program));
    AppendArguments(commandLine, i, &out);
    return out;
}

std::vector<std::u16string> SplitCommandLineArguments(std::u16string_view text) {
    std::vector<std::u16string> out;
    AppendArguments(text, 0, &out);
    return out;
}

}  // namespace lumexo
