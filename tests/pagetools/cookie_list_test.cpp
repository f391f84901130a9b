// The cookie editor's model over the real cookie store of a fresh profile: which URLs are
// asked, how the page's cookies are listed and shown, and exactly which writes an edited text
// makes.
#include <gtest/gtest.h>

#include <algorithm>

#include "pagetools/cookies/cookie_jar.h"
#include "pagetools/cookies/cookie_list.h"
#include "platform/base/text.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

using namespace std::chrono;

// The browser's store, with every question and write written down.
class RecordingJar final : public CookieJarI {
  public:
    std::optional<std::u16string> Get(std::u16string_view url) override {
        asked.emplace_back(url);
        return BrowserCookieJar().Get(url);
    }
    bool Set(std::u16string_view url, std::u16string_view data) override {
        writes.push_back(U8(url) + " <- " + U8(data));
        if (refuseWrites)
            return false;
        return BrowserCookieJar().Set(url, data);
    }
    std::vector<std::u16string> asked;
    std::vector<std::string> writes;
    bool refuseWrites = false;
};

std::string Joined(const std::vector<std::u16string>& items) {
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : " ") + U8(item);
    return text;
}

TEST(CookieCandidatesTest, DomainsFromTwoLabelsUpAndPathPrefixesAroundEachSlash) {
    const struct {
        const char* name;
        std::u16string_view url;
        const char* expected;
    } kCases[] = {
        {"three labels", u"http://a.b.c/p/q/r.htm?x=1",
         "b.c b.c/ b.c/p b.c/p/ b.c/p/q b.c/p/q/ b.c/p/q/r.htm "
         "a.b.c a.b.c/ a.b.c/p a.b.c/p/ a.b.c/p/q a.b.c/p/q/ a.b.c/p/q/r.htm"},
        {"host without a dot", u"http://intranet/x", "intranet intranet/ intranet/x"},
        {"no path at all", u"http://shop.test", "shop.test shop.test/ shop.test/"},
        {"https and any case", u"HTTPS://www.shop.test/a",
         "shop.test shop.test/ shop.test/a www.shop.test www.shop.test/ www.shop.test/a"},
        {"not http", u"ftp://a.b/c", ""},
        {"res page", u"res://c:/lumexo.dll/proxies.htm", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Joined(CookieCandidates(c.url)), c.expected) << c.name;
}

TEST(CookieTextTest, PiecesAreSplitAtTheFirstEqualsSign) {
    const struct {
        const char* name;
        std::u16string_view text;
        const char* expected;  // name=value pieces joined by "|"
    } kCases[] = {
        {"two cookies", u"a=1; b=2", "a=1|b=2"},
        {"no equals sign is a name", u"flag", "flag="},
        {"value keeps later equals signs", u"k=v=w", "k=v=w"},
        {"leading equals sign belongs to the name", u"=x", "=x="},
        {"empty pieces dropped", u";  ; a=1;", "a=1"},
        {"spaces inside kept", u"a = 1", "a = 1"},
    };
    for (const auto& c : kCases) {
        std::string got;
        for (const CookieEntry& entry : ParseCookieText(c.text, u"http://u")) {
            got += (got.empty() ? "" : "|") + U8(entry.name) + "=" + U8(entry.value);
            EXPECT_EQ(entry.url, u"http://u") << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(CookieTextTest, ExpiryIsAnEnglishDateAtMidnightGmt) {
    EXPECT_EQ(CookieExpiryText(year_month_day{year{1970}, January, day{1}}),
              u"Thu, 01-Jan-1970 00:00:00 GMT");
    EXPECT_EQ(CookieExpiryText(year_month_day{year{2031}, December, day{24}}),
              u"Wed, 24-Dec-2031 00:00:00 GMT");
}

// A page of www.shop.test with "a" at the root and again under /dir/, and "b" under /dir/.
class CookieListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(BrowserCookieJar().Set(u"http://www.shop.test/", u"a=1"));
        ASSERT_TRUE(BrowserCookieJar().Set(u"http://www.shop.test/dir/", u"a=deep"));
        ASSERT_TRUE(BrowserCookieJar().Set(u"http://www.shop.test/dir/", u"b=2"));
        list.LoadCookies(kPage);
        jar.asked.clear();
    }
    std::string Listed() const {
        std::string text;
        for (const CookieEntry& entry : list.Entries())
            text += U8(entry.url) + " " + U8(entry.name) + "=" + U8(entry.value) + "\n";
        return text;
    }
    std::u16string SentTo(std::u16string_view url) {
        return BrowserCookieJar().Get(url).value_or(u"");
    }

    static constexpr std::u16string_view kPage = u"http://www.shop.test/dir/page.htm";
    test::TempProfile profile;
    RecordingJar jar;
    CookieList list{jar};
};

TEST_F(CookieListTest, EachCookieIsListedWhereTheBrowserFirstSendsIt) {
    EXPECT_EQ(Listed(),
              "http://www.shop.test a=1\n"
              "http://www.shop.test/dir/ a=deep\n"
              "http://www.shop.test/dir/ b=2\n");
    // One line per name, with the value of its first entry; reverse list order.
    EXPECT_EQ(list.CookieText(), u"b=2\r\na=1\r\n");
}

TEST_F(CookieListTest, AnUnchangedTextWithoutExpiryWritesNothing) {
    ASSERT_TRUE(list.ApplyCookieText(list.CookieText(), std::nullopt));
    EXPECT_TRUE(jar.writes.empty()) << jar.writes.front();
}

TEST_F(CookieListTest, EditsAreWrittenWhereEachNameWasListed) {
    const struct {
        const char* name;
        std::u16string_view text;
        std::vector<std::string> writes;
        std::u16string_view sentToPage;
    } kCases[] = {
        {"a removed: deleted at every url it was listed at",
         u"b=2\r\n",
         {"http://www.shop.test <- a=; expires = Thu, 01-Jan-1970 00:00:00 GMT",
          "http://www.shop.test/dir/ <- a=; expires = Thu, 01-Jan-1970 00:00:00 GMT"},
         u"b=2"},
        {"b changed", u"b=3\r\na=1\r\n", {"http://www.shop.test/dir/ <- b=3"}, u"a=deep; b=3; a=1"},
        {"new name at the page's own URL",
         u"b=2\r\na=1\r\nc=3",
         {"http://www.shop.test/dir/page.htm <- c=3"},
         u"c=3; a=deep; b=2; a=1"},
        {"a line without an equals sign",
         u"b=2\r\na=1\r\nflag\r\n",
         {"http://www.shop.test/dir/page.htm <- flag="},
         u"flag=; a=deep; b=2; a=1"},
        {"a value holding an equals sign",
         u"b=x=y\r\na=1",
         {"http://www.shop.test/dir/ <- b=x=y"},
         u"a=deep; b=x=y; a=1"},
    };
    for (const auto& c : kCases) {
        test::TempProfile fresh;
        SetUp();
        jar.writes.clear();
        EXPECT_TRUE(list.ApplyCookieText(c.text, std::nullopt)) << c.name;
        EXPECT_EQ(jar.writes, c.writes) << c.name;
        EXPECT_EQ(SentTo(kPage), c.sentToPage) << c.name;
    }
}

TEST_F(CookieListTest, WithAnExpiryEveryLineIsWrittenAgainWithTheDate) {
    const CookieExpiration date = year_month_day{year{2040}, March, day{7}};
    ASSERT_TRUE(list.ApplyCookieText(u"b=2\r\na=1\r\n", date));
    EXPECT_EQ(jar.writes,
              (std::vector<std::string>{
                  "http://www.shop.test/dir/ <- b=2; expires = Wed, 07-Mar-2040 00:00:00 GMT",
                  "http://www.shop.test <- a=1; expires = Wed, 07-Mar-2040 00:00:00 GMT",
                  "http://www.shop.test/dir/ <- a=1; expires = Wed, 07-Mar-2040 00:00:00 GMT",
              }));
}

TEST_F(CookieListTest, AnEmptyTextDeletesEveryListedCookie) {
    ASSERT_TRUE(list.ApplyCookieText(u"", std::nullopt));
    EXPECT_EQ(jar.writes.size(), 3u);
    EXPECT_EQ(SentTo(kPage), u"");
}

TEST_F(CookieListTest, ARefusedWriteFailsTheWholeButTheOthersAreTried) {
    jar.refuseWrites = true;
    EXPECT_FALSE(list.ApplyCookieText(u"b=3\r\nc=4", std::nullopt));
    // b set, c set, and a deleted at both of its urls.
    EXPECT_EQ(jar.writes.size(), 4u);
}

TEST_F(CookieListTest, HttpsPagesAreAskedThroughHttpCandidates) {
    list.LoadCookies(u"https://www.shop.test/dir/page.htm");
    ASSERT_FALSE(jar.asked.empty());
    for (const std::u16string& url : jar.asked)
        EXPECT_TRUE(url.starts_with(u"http://")) << U8(url);
    EXPECT_EQ(list.CookieText(), u"b=2\r\na=1\r\n");
}

TEST_F(CookieListTest, APageWithoutCookiesListsNothing) {
    list.LoadCookies(u"http://elsewhere.test/");
    EXPECT_EQ(list.CookieText(), u"");
    list.LoadCookies(u"about:blank");
    EXPECT_TRUE(list.Entries().empty());
}

}  // namespace
}  // namespace lumexo
