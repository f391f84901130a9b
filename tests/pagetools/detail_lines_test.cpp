// The Page Details lines, measured in a made-up font whose widths the cases choose, so that the
// column arithmetic is checked pixel by pixel.
#include <gtest/gtest.h>

#include "pagetools/page_details/detail_lines.h"
#include "platform/base/text.h"

namespace lumexo {
namespace {

// Every character is `letter` pixels wide, a space `space` and a hair space `hair`.
ColumnFont FixedFont(int letter, int space, int hair) {
    ColumnFont font;
    font.width = [=](std::u16string_view text) {
        int width = 0;
        for (char16_t c : text)
            width += c == u' ' ? space : c == kHairSpace ? hair : letter;
        return width;
    };
    font.space = space;
    font.hairSpace = hair;
    return font;
}

// Spaces as "_" and hair spaces as "^", so a failure shows the padding.
std::string Visible(const std::u16string& text) {
    std::u16string shown = text;
    for (char16_t& c : shown) {
        if (c == u' ')
            c = u'_';
        else if (c == kHairSpace)
            c = u'^';
    }
    return U8(shown);
}

TEST(DetailLinesTest, AlignToColumnPadsWithSpacesThenHairSpaces) {
    const struct {
        const char* name;
        std::u16string_view text;
        int letter, space, hair;
        int column;
        std::string expected;
    } kCases[] = {
        // 3 letters of 5 px = 15 px, spaces of 4 px: q = 3, pad = 2; fine = (16 - 15) / 1 = 1.
        {"one hair space", u"abc", 5, 4, 1, 5, "abc__^|"},
        // 12 px: q = 3, pad = 2, fine = (16 - 12) / 1 = 4 = one space: pad 3, no hair space.
        {"a whole space of hair spaces becomes a space", u"abc", 4, 4, 1, 5, "abc___|"},
        // Hair spaces of 2 px: 15 px, fine = (16 - 15) / 2 = 0.
        {"two-pixel hair spaces round down", u"abc", 5, 4, 2, 5, "abc__|"},
        // 3 px letters, 4 px space: 9 px, q = 2, fine = (12 - 9) / 2 = 1.
        {"two-pixel hair space", u"abc", 3, 4, 2, 5, "abc___^|"},
        // 3 px hair spaces are not used at all.
        {"other hair widths are ignored", u"abc", 5, 4, 3, 5, "abc__|"},
        // A whole space of hair spaces again: the separator still starts at column + 1.
        {"text as wide as the column", u"abcd", 4, 4, 1, 4, "abcd_|"},
        {"text wider than the column", u"abcdefgh", 4, 4, 1, 4, "abcdefgh|"},
        {"empty text", u"", 4, 4, 1, 3, "____|"},
    };
    for (const auto& c : kCases) {
        const ColumnFont font = FixedFont(c.letter, c.space, c.hair);
        EXPECT_EQ(Visible(AlignToColumn(c.text, c.column, u"|", font)), c.expected) << c.name;
    }
}

TEST(DetailLinesTest, SummariesCountLinksAndFields) {
    EXPECT_EQ(LinkSummary(1), u"1 link on page:");
    EXPECT_EQ(LinkSummary(0), u"0 links on page:");
    EXPECT_EQ(LinkSummary(12), u"12 links on page:");
    EXPECT_EQ(FieldSummary(1), u"1 form on page:");
    EXPECT_EQ(FieldSummary(0), u"0 forms on page:");
    EXPECT_EQ(FieldSummary(3), u"3 forms on page:");
}

TEST(DetailLinesTest, LinkLines) {
    // Spaces as wide as letters and no usable hair space: columns are plain character counts.
    const ColumnFont font = FixedFont(6, 6, 0);
    const std::u16string url101 = u"http://a.test/" + std::u16string(87, u'x');
    ASSERT_EQ(url101.size(), 101u);
    const std::u16string wide(75, u'w');
    const struct {
        const char* name;
        std::u16string url;
        std::u16string text;
        std::u16string expected;
    } kCases[] = {
        {"text padded to column 70", u"http://a.test/", u"Home",
         u"Home" + std::u16string(66, u' ') + u"   [http://a.test/]"},
        {"text and URL trimmed", u"  http://a.test/ ", u"\r\n Home \t",
         u"Home" + std::u16string(66, u' ') + u"   [http://a.test/]"},
        {"URL of 101 characters cut to 100 and ...", url101, u"x",
         u"x" + std::u16string(69, u' ') + u"   [" + url101.substr(0, 100) + u"...]"},
        {"ampersands doubled in text and URL", u"http://a.test/?a=1&b=2", u"Q&A",
         u"Q&&A" + std::u16string(67, u' ') + u"   [http://a.test/?a=1&&b=2]"},
        {"text wider than 70 spaces", u"http://a.test/", wide, wide + u"   [http://a.test/]"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Visible(LinkLine(c.url, c.text, font)), Visible(c.expected)) << c.name;
}

TEST(DetailLinesTest, FieldLines) {
    const ColumnFont font = FixedFont(6, 6, 0);
    // The first part padded to column 130, then six spaces and the AutoFill part.
    auto line = [](std::u16string first, std::u16string_view autoFill) {
        const std::size_t pad = first.size() < 130 ? 130 - first.size() : 0;
        return first + std::u16string(pad, u' ') + u"      " + std::u16string(autoFill);
    };
    auto named = [](std::u16string_view name, std::u16string_view value) {
        return std::u16string(name) + std::u16string(30 - name.size(), u' ') + u"   =  " +
               std::u16string(value);
    };
    const std::u16string value41(41, u'v');
    const struct {
        const char* name;
        std::u16string_view field, value, autoFill;
        std::u16string expected;
    } kCases[] = {
        {"no stored value", u"email", u"me@x.test", u"",
         line(named(u"email", u"me@x.test"), u"[No AutoFill value selected]")},
        {"stored value in brackets, line feeds as spaces", u"city", u"", u"Old\r\nTown",
         line(named(u"city", u""), u"[Old\r Town]")},
        {"CR LF in the value becomes a space", u"note", u"one\r\ntwo", u"x",
         line(named(u"note", u"one two"), u"[x]")},
        {"a value of 41 characters is cut to 40", u"long", value41, u"",
         line(named(u"long", value41.substr(0, 40) + u"..."), u"[No AutoFill value selected]")},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Visible(FieldLine(c.field, c.value, c.autoFill, font)), Visible(c.expected))
            << c.name;
    }
    // "&" is measured as drawn (once) and doubled afterwards.
    const std::u16string ampersands = FieldLine(u"a&b", u"c&d", u"e&f", font);
    const std::u16string first = u"a&b" + std::u16string(27, u' ') + u"   =  c&d";
    std::u16string expected = first + std::u16string(130 - first.size(), u' ') + u"      [e&f]";
    std::u16string doubled;
    for (char16_t ch : expected) {
        doubled += ch;
        if (ch == u'&')
            doubled += u'&';
    }
    EXPECT_EQ(Visible(ampersands), Visible(doubled));
}

}  // namespace
}  // namespace lumexo
