#include "broker/program/broker_command_line.h"

#include <gtest/gtest.h>

#include "platform/base/text.h"

namespace lumexo {
namespace {

std::string Describe(const std::optional<BrokerRequest>& request) {
    if (!request)
        return "(refused)";
    std::string out = U8(BrokerCommandWord(request->command));
    for (const auto& argument : request->arguments)
        out += " [" + U8(argument) + "]";
    return out;
}

TEST(BrokerCommandLineTest, ParsesEveryCommandAndRefusesMalformedLines) {
    const std::string kLong(1024, 'x');
    const std::string kLongest(1023, 'x');
    struct {
        std::string line;
        std::string expected;  // the parsed request as Describe() shows it
    } kCases[] = {
        // Every command with its quoted arguments, as the client sends them.
        {R"(-copy "a" "b")", "-copy [a] [b]"},
        {R"(-move "/x y/a" "/x y/b")", "-move [/x y/a] [/x y/b]"},
        {R"(-mkdir "/a/b/c/")", "-mkdir [/a/b/c/]"},
        {R"(-delete "f")", "-delete [f]"},
        {R"(-remove "d")", "-remove [d]"},
        {R"(-recycle "r")", "-recycle [r]"},
        {R"(-proxy "127.0.0.1:3128")", "-proxy [127.0.0.1:3128]"},
        {"-proxyoff", "-proxyoff"},
        {R"(-regsavestring "Software\K" "Name" "some text")",
         "-regsavestring [Software\\K] [Name] [some text]"},
        {R"(-regsaveint "K" "N" "12abc")", "-regsaveint [K] [N] [12abc]"},
        {R"(-regdelete "K" "N")", "-regdelete [K] [N]"},
        {R"(-setzap "1201,1400," "3,0,")", "-setzap [1201,1400,] [3,0,]"},
        // Word matching: exact, case-sensitive, followed by a space or the end.
        {"-proxyoff and more words", "-proxyoff"},
        {"-proxyoffx", "(refused)"},
        {R"(-copyfoo "a" "b")", "(refused)"},
        {R"( -copy "a" "b")", "(refused)"},
        {R"(-COPY "a" "b")", "(refused)"},
        {"", "(refused)"},
        {"-unknown", "(refused)"},
        // Spacing and unquoted arguments.
        {R"(-copy    "a"     "b")", "-copy [a] [b]"},
        {"-proxy host:80 with spaces", "-proxy [host:80 with spaces]"},
        {R"(-regsavestring "K" N rest of the text)", "-regsavestring [K] [N] [rest of the text]"},
        {"-copy a b c", "-copy [a] [b c]"},
        {R"(-delete "f" trailing text)", "-delete [f]"},
        {R"(-delete "")", "-delete []"},
        // Missing, unclosed and over-long arguments.
        {"-proxy", "(refused)"},
        {"-proxy ", "(refused)"},
        {R"(-copy "a")", "(refused)"},
        {R"(-copy "a" "b)", "(refused)"},
        {R"(-regdelete "K)", "(refused)"},
        {"-delete \"" + kLong + "\"", "(refused)"},
        {"-delete " + kLong, "(refused)"},
        {"-delete \"" + kLongest + "\"", "-delete [" + kLongest + "]"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Describe(ParseBrokerCommandLine(U16(c.line))), c.expected) << c.line;
}

}  // namespace
}  // namespace lumexo
