/*
 * Checks regex search over UTF-16 text: compiling a pattern with options, finding the first match
 * from a position, walking from match to match and reporting pattern errors. Regex::Compile yields
 * a pointer that is null for a bad pattern; a good one is then asked with Find, whose result is
 * empty when nothing matches. Match bounds are a start and an exclusive end, counted in char16_t
 * units from the beginning of the whole text, even when the search starts further in.
 */
#include "platform/regex/regex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/base/text.h"

namespace lumexo {
namespace {

constexpr RegexOptions kPageScan =
    RegexOptions::kCaseInsensitive | RegexOptions::kDotMatchesNewline;
// Needs a dot with at least one character on both sides, then a colon and digits: 1.2:3 matches,
// 12:30 does not. The classes list lower-case letters only, so upper-case hosts depend on
// kCaseInsensitive.
constexpr const char16_t* kHostPort = u"[a-z0-9\\.\\-]+\\.[a-z0-9\\.\\-]+:[0-9]+";

TEST(RegexTest, FindsTheFirstMatchFromAPosition) {
    // The largest size_t, so it cannot be mistaken for a match that starts at 0. In rows that use
    // it the end column is not looked at.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    struct {
        const char* name;
        const char16_t* pattern;
        RegexOptions options;
        std::u16string text;
        std::size_t from;
        std::size_t start;  // kNone: no match expected
        std::size_t end;
    } const kCases[] = {
        {"host and port", kHostPort, RegexOptions::kCaseInsensitive, u"see 10.0.0.1:80, x", 0, 4,
         15},
        {"search resumes at the position", kHostPort, RegexOptions::kCaseInsensitive,
         u"a.b:1 c.d:22", 5, 6, 12},
        {"upper case letters match without case", kHostPort, RegexOptions::kCaseInsensitive,
         u"Gate.LAN:3128", 0, 0, 13},
        {"case matters without the option", kHostPort, RegexOptions::kNone, u"GATE.LAN:3128", 0,
         kNone, 0},
        {"a time is no host", kHostPort, RegexOptions::kCaseInsensitive, u"at 12:30", 0, kNone, 0},
        {"full stop after the port stays out", kHostPort, RegexOptions::kCaseInsensitive,
         u"10.0.0.2:8080.", 0, 0, 13},
        {"dot stops at a line break by default", u"a.+?b", RegexOptions::kNone, u"a\r\nb", 0, kNone,
         0},
        {"dot crosses line breaks with the option", u"a.+?b", kPageScan, u"xa\r\nbb", 0, 1, 5},
        {"lazy quantifier stops at the first end", u"<embed.+?</embed>", kPageScan,
         u"<EMBED src=a></embed><embed src=b></embed>", 0, 0, 21},
        {"non-ASCII letters fold too", u"stra\u00dfe", RegexOptions::kCaseInsensitive,
         u"STRA\u00dfE", 0, 0, 6},
        {"Cyrillic folds", u"\u0434\u043e\u043c", RegexOptions::kCaseInsensitive,
         u"x\u0414\u041e\u041c", 0, 1, 4},
        {"a lone surrogate does not stop the search", u"ab", RegexOptions::kNone,
         std::u16string(u"\xd800") + u"xab", 0, 2, 4},
        {"position at the very end", u"$", RegexOptions::kNone, u"abc", 3, 3, 3},
        {"position beyond the text", u"a", RegexOptions::kNone, u"abc", 4, kNone, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        RegexError error;
        auto regex = Regex::Compile(c.pattern, c.options, &error);
        // Must stop the test here on null, since the pointer is dereferenced next.
        ASSERT_NE(regex, nullptr) << U8(error.message);
        auto match = regex->Find(c.text, c.from);
        if (c.start == kNone) {
            EXPECT_FALSE(match.has_value());
            continue;
        }
        ASSERT_TRUE(match.has_value());
        EXPECT_EQ(match->start, c.start);
        EXPECT_EQ(match->end, c.end);
    }
}

TEST(RegexTest, ScanningFromEachMatchEndFindsEveryMatch) {
    auto regex = Regex::Compile(kHostPort, RegexOptions::kCaseInsensitive);
    ASSERT_NE(regex, nullptr);
    std::u16string text = u"a.b:1\nGate.lan:3128 gate.lan:3128 version 1.2:3 and 12:30";
    std::vector<std::u16string> found;
    // Each search resumes at the exclusive end of the last match. This ends only because kHostPort
    // cannot match an empty string; a pattern that could would find the same empty match for ever.
    for (auto m = regex->Find(text); m; m = regex->Find(text, m->end))
        found.push_back(text.substr(m->start, m->end - m->start));
    EXPECT_EQ(found, (std::vector<std::u16string>{u"a.b:1", u"Gate.lan:3128", u"gate.lan:3128",
                                                  u"1.2:3"}));
}

TEST(RegexTest, APatternErrorSaysWhatAndWhere) {
    struct {
        const char16_t* pattern;
        // Where the parser noticed the mistake, not where it began: "(abc" gives 4, the length of
        // the pattern, because the group is still open there, and "x{2,1}" gives 5, the closing
        // brace, once both bounds are read.
        std::size_t offset;
    } const kCases[] = {
        {u"(abc", 4},
        {u"a[b", 3},
        {u"x{2,1}", 5},
        {u"*a", 0},
    };
    for (const auto& c : kCases) {
        RegexError error;
        EXPECT_EQ(Regex::Compile(c.pattern, RegexOptions::kNone, &error), nullptr) << U8(c.pattern);
        EXPECT_EQ(error.offset, c.offset) << U8(c.pattern);
        EXPECT_FALSE(error.message.empty()) << U8(c.pattern);
    }
    // Without an error object the failure is still a plain null.
    EXPECT_EQ(Regex::Compile(u"(", RegexOptions::kNone), nullptr);
}

TEST(RegexTest, ReportsWhetherMachineCodeIsUsed) {
    auto regex = Regex::Compile(u"a+", RegexOptions::kNone);
    ASSERT_NE(regex, nullptr);
    // Not asserted: JIT depends on the platform. Either way the answers are the same.
    std::printf("JIT compiled: %s\n", regex->IsJitCompiled() ? "yes" : "no");
    // The greedy a+ takes all three letters, so the match runs from 1 up to, but not including, 4.
    auto match = regex->Find(u"baaab");
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->start, 1u);
    EXPECT_EQ(match->end, 4u);
}

}  // namespace
}  // namespace lumexo
