#include "platform/base/format.h"

#include <gtest/gtest.h>
#include <cstdio>

#include "platform/base/text.h"

namespace lumexo {
namespace {

// Each case formats the same arguments with C's snprintf and with Format; they must agree.
TEST(FormatTest, IntegersMatchCPrintf) {
    const char* kFormats[] = {"%d",  "%5d", "%05d", "%8d ", "%x",  "%X",   "%-6d|",
                              "%+d", "%i",  "%u",   "%o",   "%#x", "%%d%d"};
    const int kValues[] = {0, 7, -7, 42, 65535, -1, 2147483647, -2147483647 - 1, 123456789};
    for (const char* format : kFormats) {
        for (int value : kValues) {
            char expected[64];
            std::snprintf(expected, sizeof expected, format, value);
            EXPECT_EQ(U8(Format(U16(format), value)), expected)
                << "format " << format << " value " << value;
        }
    }
}

TEST(FormatTest, DoublesMatchCPrintf) {
    const char* kFormats[] = {"%lf", "%.1lf", "%.01lf", "%8.2f", "%e", "%g", "%.0f", "%-9.3lf|"};
    const double kValues[] = {0.0, 1.25, -1.25, 0.05, 0.15, 123456.789, 1e-7, 2.5, 99.95};
    for (const char* format : kFormats) {
        for (double value : kValues) {
            char expected[64];
            std::snprintf(expected, sizeof expected, format, value);
            EXPECT_EQ(U8(Format(U16(format), value)), expected)
                << "format " << format << " value " << value;
        }
    }
}

TEST(FormatTest, StringsAndMixedArguments) {
    struct {
        std::u16string result;
        std::u16string expected;
    } kCases[] = {
        {Format(u"%s", u"h\u00e9llo"), u"h\u00e9llo"},
        {Format(u"[%8s]", u"ab"), u"[      ab]"},
        {Format(u"[%-4s]", u"ab"), u"[ab  ]"},
        {Format(u"[%.2s]", u"abcdef"), u"[ab]"},
        {Format(u"%s \"%s\" \"%s\"", u"-move", std::u16string(u"a b"), u"c"),
         u"-move \"a b\" \"c\""},
        {Format(u"tmp%05d.%d.%s", 7, 1234, u"xml"), u"tmp00007.1234.xml"},
        {Format(u"%s", "utf8 \xc3\xa9"), u"utf8 \u00e9"},
        {Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {Format(u"100%%"), u"100%"},
        {Format(u"%c%c", u'o', u'k'), u"ok"},
        {Format(u"%d items, %.1lf KB/s", 3, 12.345), u"3 items, 12.3 KB/s"},
        {Format(u"%lld", 1234567890123LL), u"1234567890123"},
        {Format(u"%*d|", 4, 9), u"   9|"},
        {Format(u"trailing %"), u"trailing %"},
        {Format(u"%d %d", 1), u"1 0"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(U8(c.result), U8(c.expected));
}

TEST(FormatTest, IntegerWithoutLongModifierTakesThe32BitValue) {
    // A 64-bit argument under "%d" / "%x" behaves like the int C would have received.
    EXPECT_EQ(Format(u"%x", 0x1FFFFFFFFLL), u"ffffffff");
    EXPECT_EQ(Format(u"%d", 4294967297ULL), u"1");
    EXPECT_EQ(Format(u"%u", -1), u"4294967295");
}

}  // namespace
}  // namespace lumexo
