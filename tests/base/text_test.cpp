#include "platform/base/text.h"

#include <gtest/gtest.h>

namespace lumexo {
namespace {

TEST(TextTest, Utf8RoundTripsThroughUtf16) {
    const char* kTexts[] = {"",
                            "plain",
                            "caf\xc3\xa9",
                            "\xe2\x82\xac 5",
                            "\xf0\x9f\x98\x80 smile",
                            "mixed \xd0\x96 \xe4\xb8\xad"};
    for (const char* text : kTexts)
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text) << text;
    EXPECT_EQ(Utf8ToUtf16("\xf0\x9f\x98\x80"), std::u16string(u"\xD83D\xDE00"));
}

TEST(TextTest, MalformedUtf8BecomesReplacementCharacters) {
    struct {
        std::string input;
        std::u16string expected;
    } kCases[] = {
        {"a\xff"
         "b",
         u"a\uFFFDb"},
        {"\xc3", u"\uFFFD"},          // truncated sequence
        {"\xc0\xaf", u"\uFFFD"},      // overlong "/"
        {"\xed\xa0\x80", u"\uFFFD"},  // encoded surrogate
        {"\xe2\x82"
         "x",
         u"\uFFFDx"},  // broken in the middle keeps the next character
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Utf8ToUtf16(c.input), c.expected) << c.input;
    // A lone surrogate in UTF-16 becomes U+FFFD in UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
}

TEST(TextTest, Wtf8KeepsUnpairedSurrogatesAndIsUtf8Otherwise) {
    const struct {
        const char* label;
        std::u16string text;
        std::string bytes;
    } kCases[] = {
        {"plain text", u"Name \u00e9\u4e2d", "Name \xc3\xa9\xe4\xb8\xad"},
        {"a pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        {"a lone lead", std::u16string{u'a', char16_t(0xD800), u'b'},
         "a\xed\xa0\x80"
         "b"},
        {"a lone trail", std::u16string{char16_t(0xDC01)}, "\xed\xb0\x81"},
        {"trail before lead", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
         "\xed\xb0\x80\xed\xa0\x80"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Utf16ToWtf8(c.text), c.bytes) << c.label;
        EXPECT_EQ(Wtf8ToUtf16(c.bytes), c.text) << c.label;
    }
    // What is not even WTF-8 still becomes U+FFFD.
    EXPECT_EQ(Wtf8ToUtf16("a\xff"), u"a\uFFFD");
}

TEST(TextTest, AnsiCodePageIsWindows1252) {
    struct {
        std::u16string wide;
        std::string ansi;
    } kCases[] = {
        {u"abc", "abc"},
        {u"caf\u00e9", "caf\xe9"},
        {u"\u20ac\u2122\u0153", "\x80\x99\x9c"},
        {u"\u0416", "?"},          // Cyrillic is outside the code page
        {u"a\U0001F600b", "a?b"},  // one "?" for a surrogate pair
        {u"\u00ff\u00a0", "\xff\xa0"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Utf16ToAnsi(c.wide), c.ansi) << U8(c.wide);
        if (c.ansi.find('?') == std::string::npos) {
            EXPECT_EQ(AnsiToUtf16(c.ansi), c.wide) << U8(c.wide);
        }
    }
    // Undefined positions of the code page come back as the C1 control of the same number.
    EXPECT_EQ(AnsiToUtf16("\x81"), std::u16string(1, char16_t(0x81)));
}

TEST(TextTest, CaseFoldingForNames) {
    EXPECT_TRUE(EqualsIgnoreCase(u"Software\\Microsoft", u"SOFTWARE\\microsoft"));
    EXPECT_TRUE(EqualsIgnoreCase(u"\u00e9t\u00e9", u"\u00c9T\u00c9"));
    EXPECT_TRUE(EqualsIgnoreCase(u"\u0436", u"\u0416"));
    EXPECT_TRUE(EqualsIgnoreCase(u"\u0142", u"\u0141"));
    EXPECT_FALSE(EqualsIgnoreCase(u"abc", u"abd"));
    EXPECT_FALSE(EqualsIgnoreCase(u"abc", u"abcd"));
    EXPECT_EQ(FoldCase(u'\u00f7'), u'\u00f7');  // the division sign has no case
    EXPECT_EQ(AsciiLower(u"RES://C:/Path/\u00c9"), u"res://c:/path/\u00c9");
}

TEST(TextTest, AffixesIgnoringCaseFoldAsNamesDo) {
    const struct {
        const char* label;
        std::u16string text;
        std::u16string affix;
        bool starts;
        bool ends;
    } kCases[] = {
        {"scheme in capitals", u"HTTPS://host/", u"https://", true, false},
        {"suffix in capitals", u"C:/Lumexo.DLL", u".dll", false, true},
        {"the whole text", u"Abc", u"aBC", true, true},
        {"empty affix", u"abc", u"", true, true},
        {"empty text", u"", u"a", false, false},
        {"affix longer than the text", u"http", u"http://", false, false},
        {"letters beyond ASCII", u"ÉTÉ Ж", u"été", true, false},
        {"Cyrillic suffix", u"xж", u"Ж", false, true},
        {"a near miss", u"ftp://", u"http", false, false},
        // Dotless i and the long s have no ASCII partner in the folding: no scheme hides in them.
        {"dotless i", u"ıttp://", u"http://", false, false},
        {"long s", u"httpſ://", u"https://", false, false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(StartsWithIgnoreCase(c.text, c.affix), c.starts) << c.label;
        EXPECT_EQ(EndsWithIgnoreCase(c.text, c.affix), c.ends) << c.label;
    }
}

TEST(TextTest, AsciiCaseOfEightBitText) {
    EXPECT_EQ(AsciiLower(std::string_view("Content-TYPE: Text/HTML; \xC9")),
              "content-type: text/html; \xC9");
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } kCases[] = {
        {"Set-Cookie", "set-cookie", true},
        {"Location", "LOCATION", true},
        {"Accept", "Accepts", false},
        {"", "", true},
        {"\xC9", "\xE9", false},  // only ASCII letters fold
        {"a[", "A{", false},      // neighbours of the letters are not letters
    };
    for (const auto& c : kCases)
        EXPECT_EQ(EqualsIgnoreAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(TextTest, TrimTakesTheGivenCharactersFromBothEnds) {
    const struct {
        const char* label;
        std::u16string text;
        std::u16string characters;
        std::u16string expected;
    } kCases[] = {
        {"white space", u" \t\r\n\v\fa b\f\v\n\r\t ", std::u16string(kAsciiWhiteSpace), u"a b"},
        {"only white space", u" \t ", std::u16string(kAsciiWhiteSpace), u""},
        {"empty", u"", std::u16string(kAsciiWhiteSpace), u""},
        {"inner blanks stay", u"a \t b", std::u16string(kAsciiWhiteSpace), u"a \t b"},
        {"no-break space is not ASCII white space", u"\u00a0a\u00a0",
         std::u16string(kAsciiWhiteSpace), u"\u00a0a\u00a0"},
        {"blanks only: a line feed stays", u" \na\n\t", u" \t", u"\na\n"},
        {"a set of other characters", u"--=a=--", u"-=", u"a"},
        {"nothing to take", u"abc", u"", u"abc"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Trim(c.text, c.characters), c.expected) << c.label;
        EXPECT_EQ(Trim(U8(c.text), U8(c.characters)), U8(c.expected)) << c.label << " (8-bit)";
    }
    EXPECT_EQ(Trim(u"  x "), u"x") << "white space by default";
    EXPECT_EQ(Trim(std::string_view("\t x\r\n")), "x") << "white space by default (8-bit)";
}

TEST(TextTest, HexDigitValue) {
    struct {
        char16_t digit;
        int expected;
    } kCases[] = {{u'0', 0},  {u'9', 9},  {u'a', 10}, {u'F', 15},     {u'g', -1},
                  {u' ', -1}, {u'/', -1}, {u':', -1}, {u'\uff10', -1}};
    for (const auto& c : kCases)
        EXPECT_EQ(HexDigitValue(c.digit), c.expected) << static_cast<int>(c.digit);
}

TEST(TextTest, EscapeMarkup) {
    EXPECT_EQ(EscapeMarkup(u"a<b>&\"c'", EscapeApostrophe::kNo), u"a&lt;b&gt;&amp;&quot;c'");
    EXPECT_EQ(EscapeMarkup(u"a<b>&\"c'", EscapeApostrophe::kYes), u"a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_EQ(EscapeMarkup(u"plain \u00e9", EscapeApostrophe::kYes), u"plain \u00e9");
}

TEST(TextTest, IntegerOfText) {
    struct {
        const char* text;
        int expected;
    } kCases[] = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"  42", 42},
        {"\t-7x", -7},
        {"+5", 5},
        {"- 5", 0},
        {"0012", 12},
        {"3,0,", 3},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(IntegerOfText(std::string_view(c.text)), c.expected) << c.text;
        EXPECT_EQ(IntegerOfText(U16(c.text)), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace lumexo
