// Page URLs: how they are built, when a navigation URL is a page-relative URL or lies below it.
#include <gtest/gtest.h>

#include "options/page_helpers.h"
#include "platform/base/text.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kModule = u"/opt/Orvane/Lumexo.dll";

TEST(PageUrlTest, ResAndFileUrlsAreLowerCased) {
    EXPECT_EQ(MakeResUrl(kModule, u"Proxies.htm"), u"res:///opt/orvane/lumexo.dll/proxies.htm");
    const struct {
        const char16_t* folder;
        std::optional<std::u16string_view> relative;
        const char16_t* expected;
    } kCases[] = {
        {u"/Pages/Here", u"A.htm", u"file:///pages/here/a.htm"},
        {u"file:///Pages", u"a.htm", u"file://pages/a.htm"},
        {u"file://Pages", u"a.htm", u"file://pages/a.htm"},
        {u"C:\\Pages\\Sub", u"x\\y.htm", u"file://c:/pages/sub/x/y.htm"},
        {u"/pages", std::nullopt, u"file:///pages"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(MakeFileUrl(c.folder, c.relative), c.expected) << U8(c.folder);
}

TEST(PageUrlTest, MatchesAreExactAfterDecodingAndLowerCasing) {
    const struct {
        const char16_t* url;
        bool matches;
    } kCases[] = {
        {u"res:///opt/orvane/lumexo.dll/proxies.htm/OnOk", true},
        {u"RES:///OPT/ORVANE/LUMEXO.DLL/PROXIES.HTM/ONOK", true},
        {u"res:///opt/Orvane/Lumexo.dll/proxies.htm%2FOnOk", true},
        {u"res:///opt/Orvane/Lumexo.dll/proxies.htm/OnOk/", false},
        {u"res:///opt/Orvane/Lumexo.dll/proxies.htm/OnOkay", false},
        {u"res:///opt/Orvane/Other.dll/proxies.htm/OnOk", false},
        {u"file:///opt/orvane/lumexo.dll/proxies.htm/OnOk", true},
        {u"http://opt/orvane/lumexo.dll/proxies.htm/OnOk", false},
        {u"about:blank", false},
        {u"", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(UrlMatches(kModule, u"proxies.htm/OnOk", c.url), c.matches) << U8(c.url);
}

TEST(PageUrlTest, FilePagesMatchByTheirFolder) {
    EXPECT_TRUE(UrlMatches(u"/srv/Pages", u"page.htm/OnOk", u"file:///srv/pages/PAGE.htm/OnOk"));
    EXPECT_FALSE(UrlMatches(u"/srv/Pages", u"page.htm/OnOk", u"file:///srv/other/page.htm/OnOk"));
    EXPECT_TRUE(UrlMatches(u"C:\\Pages", u"page.htm", u"file:///C:/Pages/page.htm"))
        << "a drive path loses the slash before its letter";
}

TEST(PageUrlTest, StartsWithGivesTheLowerCaseRemainder) {
    const struct {
        const char16_t* relative;
        const char16_t* url;
        std::size_t capacity;
        bool result;
        const char16_t* remainder;
    } kCases[] = {
        {u"proxies.htm/OnDelete", u"res:///opt/orvane/lumexo.dll/proxies.htm/OnDelete12", 260, true,
         u"12"},
        {u"proxies.htm/OnDelete", u"res:///opt/orvane/lumexo.dll/proxies.htm/OnDelete", 260, true,
         u""},
        {u"proxies.htm/On", u"res:///opt/orvane/lumexo.dll/proxies.htm/OnEnableProxy3", 260, true,
         u"enableproxy3"},
        {u"proxies.htm/On", u"res:///opt/orvane/lumexo.dll/proxies.htm/OnEnableProxy3", 12, false,
         u""},
        {u"proxies.htm/On", u"res:///opt/orvane/lumexo.dll/proxies.htm/OnEnableProxy3", 13, true,
         u"enableproxy3"},
        {u"proxies.htm/OnDelete", u"res:///opt/orvane/lumexo.dll/other.htm/OnDelete1", 260, false,
         u""},
    };
    for (const auto& c : kCases) {
        std::u16string remainder = u"stale";
        EXPECT_EQ(UrlStartsWith(kModule, c.relative, c.url, &remainder, c.capacity), c.result)
            << U8(c.url);
        EXPECT_EQ(remainder, c.remainder) << U8(c.url);
    }
    EXPECT_TRUE(
        UrlStartsWith(kModule, u"proxies.htm/", u"res:///opt/orvane/lumexo.dll/proxies.htm/x"))
        << "without a buffer any rest is fine";
}

}  // namespace
}  // namespace lumexo
