/*
 * Checks which cookies a store returns for a URL and in what order, when it refuses or drops them,
 * how cookie data and dates are parsed, and how the library functions behave over a profile. The
 * store tests write through SetCookie and read back one joined text, so a single comparison covers
 * both selection and order. In that text deeper paths come first, at one path a host's cookies
 * come before those of its parent domain, and otherwise the order of setting holds. Time comes
 * from a manual clock, so expiry is tested without waiting. The function tests name no store and
 * need a temporary profile in place before the first call.
 */
#include "platform/inet/cookie_store.h"

#include <gtest/gtest.h>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/inet/cache_functions.h"
#include "platform/inet/cookie_parser.h"
#include "platform/inet/proxy_settings.h"
#include "platform/system/last_error.h"
#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

using inet::CookieSource;

// 2030-01-01 00:00:00 UTC.
constexpr std::int64_t kNowMs = 1893456000000;

class CookieStoreTest : public ::testing::Test {
  protected:
    // The clock starts at a fixed moment in 2030, so the dates in 1970 used below are past and
    // those in 2100 are still to come, whenever the tests run.
    CookieStoreTest()
        : m_clock(kNowMs),
          m_store(inet::InetDatabase::Open(m_profile.path() + "/internet.db"), m_clock) {}

    // A URL without cookies yields no value, shown here as a marker so that it cannot be mistaken
    // for an empty text.
    std::u16string Text(std::u16string_view url) {
        return m_store.CookieText(url).value_or(u"<none>");
    }
    // The data counts as coming from a caller, so a cookie without a path attribute takes the
    // URL's whole path: set at /shop, it belongs to /shop. Data that deletes a cookie is expected
    // to report success too.
    void Set(std::u16string_view url, std::u16string_view data) {
        EXPECT_TRUE(m_store.SetCookie(url, data, CookieSource::kCaller)) << U8(data);
    }

    // The order of the members matters: the store is built from the profile's path and the clock,
    // so both must be declared before it. It is also destroyed first, while the folder and the
    // clock still exist.
    test::TempProfile m_profile;
    ManualWallClock m_clock;
    inet::CookieStore m_store;
};

TEST_F(CookieStoreTest, TextForDeeperAndShallowerUrls) {
    Set(u"http://www.example.com/", u"root=1");
    Set(u"http://www.example.com/shop", u"shop=2");
    Set(u"http://www.example.com/shop/cart", u"cart=3");
    Set(u"http://www.example.com/", u"domain=4; domain=.example.com");
    Set(u"http://other.example.com/", u"other=5");
    // Data without an equals sign is accepted and comes back bare, with no sign added.
    Set(u"http://www.example.com/", u"flag");
    struct {
        const char16_t* url;
        const char16_t* text;
    } const kCases[] = {
        {u"http://example.com/", u"domain=4"},
        {u"http://www.example.com", u"root=1; flag; domain=4"},
        {u"http://WWW.Example.COM/index.htm?q=1", u"root=1; flag; domain=4"},
        {u"http://www.example.com/shop", u"shop=2; root=1; flag; domain=4"},
        {u"http://www.example.com/shop/", u"shop=2; root=1; flag; domain=4"},
        {u"http://www.example.com/shopping", u"root=1; flag; domain=4"},
        {u"http://www.example.com/shop/cart/x.htm", u"cart=3; shop=2; root=1; flag; domain=4"},
        {u"https://www.example.com/shop/cart", u"cart=3; shop=2; root=1; flag; domain=4"},
        {u"http://deep.www.example.com/", u"root=1; flag; domain=4"},
        {u"http://other.example.com/shop", u"other=5; domain=4"},
        {u"http://example.org/", u"<none>"},
        {u"ftp://www.example.com/", u"<none>"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Text(c.url), c.text) << U8(c.url);
}

// The rule holds because a deeper URL puts its additional cookies in front and leaves the rest as
// it was. On b.example the text goes from "five=5" to "six=6; five=5" at /p, which ends with the
// text before it. Sorting by host before path would break this.
TEST_F(CookieStoreTest, DeeperTextHoldsTheShallowerAtItsStartOrEnd) {
    Set(u"http://a.b.example/", u"one=1");
    Set(u"http://a.b.example/p", u"two=2");
    Set(u"http://a.b.example/p/q", u"three=3");
    Set(u"http://a.b.example/p/q/r.htm", u"four=4");
    Set(u"http://a.b.example/", u"five=5; domain=b.example");
    Set(u"http://a.b.example/", u"six=6; domain=b.example; path=/p");
    // The cookie editor walks each domain from its shallowest to its deepest URL; each text
    // must hold the one before it at its start or its end.
    const char16_t* const kWalks[][7] = {
        {u"http://b.example", u"http://b.example/", u"http://b.example/p", u"http://b.example/p/",
         u"http://b.example/p/q", u"http://b.example/p/q/", u"http://b.example/p/q/r.htm"},
        {u"http://a.b.example", u"http://a.b.example/", u"http://a.b.example/p",
         u"http://a.b.example/p/", u"http://a.b.example/p/q", u"http://a.b.example/p/q/",
         u"http://a.b.example/p/q/r.htm"},
    };
    for (const auto& walk : kWalks) {
        // Each walk starts from the empty text, which any text starts with, so the first URL
        // passes whatever it holds.
        std::u16string previous;
        for (const char16_t* url : walk) {
            std::u16string text = m_store.CookieText(url).value_or(u"");
            EXPECT_TRUE(text.starts_with(previous) || text.ends_with(previous))
                << U8(url) << ": \"" << U8(text) << "\" vs \"" << U8(previous) << "\"";
            previous = text;
        }
    }
    // Path depth decides before host does: six, from the parent domain at /p, comes ahead of one,
    // which belongs to the host itself but sits at the root path.
    EXPECT_EQ(Text(u"http://a.b.example/p/q/r.htm"),
              u"four=4; three=3; two=2; six=6; one=1; five=5");
    // At one path, a host's text ends with that of its parent domain.
    EXPECT_EQ(Text(u"http://b.example/"), u"five=5");
    EXPECT_EQ(Text(u"http://a.b.example/"), u"one=1; five=5");
}

TEST_F(CookieStoreTest, ExpiryDeletesAndEndsCookies) {
    Set(u"http://h.example/", u"keep=1; expires=Fri, 01-Jan-2100 00:00:00 GMT");
    // The age counts from the store's clock, so this cookie ends 60 seconds after the moment at
    // which the fixture starts.
    Set(u"http://h.example/", u"soon=2; max-age=60");
    Set(u"http://h.example/", u"gone=3");
    EXPECT_EQ(Text(u"http://h.example/"), u"keep=1; soon=2; gone=3");

    // The cookie editor's form of a past date deletes the cookie and stores nothing.
    Set(u"http://h.example/", u"gone=; expires = Thu, 01-Jan-1970 00:00:00 GMT");
    EXPECT_EQ(Text(u"http://h.example/"), u"keep=1; soon=2");
    // An age of zero has already run out, so the call succeeds but leaves no cookie behind.
    Set(u"http://h.example/", u"never=x; max-age=0");
    EXPECT_EQ(Text(u"http://h.example/"), u"keep=1; soon=2");

    // This passes the 60 seconds of "soon" by one, while "keep", dated 2100, is not affected.
    m_clock.Advance(61'000);
    EXPECT_EQ(Text(u"http://h.example/"), u"keep=1");

    // A new value replaces the old one in place.
    Set(u"http://h.example/", u"keep=changed; expires=Fri, 01-Jan-2100 00:00:00 GMT");
    EXPECT_EQ(Text(u"http://h.example/"), u"keep=changed");
}

// A domain attribute must name the host itself or a parent of it, and a leading dot makes no
// difference. A single label such as "example" is refused, and so is the tail of a numeric
// address. Ports do not separate cookies: one set on 8080 is seen on 9999. A secure cookie may be
// set from an http page but is given out to https alone.
TEST_F(CookieStoreTest, DomainAndPathRules) {
    struct {
        const char16_t* url;
        const char16_t* data;
        CookieSource source;
        // Where this is false both URLs are null, and the result of SetCookie is the one thing
        // checked.
        bool accepted;
        const char16_t* visibleAt;  // a URL that then gets the cookie, when accepted
        const char16_t* notAt;      // a URL that does not
    } const kCases[] = {
        {u"http://a.site.example/", u"c=1; domain=site.example", CookieSource::kCaller, true,
         u"http://b.site.example/", u"http://example/"},
        {u"http://a.site.example/", u"c=1; domain=.a.site.example", CookieSource::kCaller, true,
         u"http://x.a.site.example/", u"http://site.example/"},
        {u"http://a.site.example/", u"c=1; domain=other.example", CookieSource::kCaller, false,
         nullptr, nullptr},
        {u"http://a.site.example/", u"c=1; domain=example", CookieSource::kCaller, false, nullptr,
         nullptr},
        {u"http://127.0.0.1:8080/", u"c=1; domain=0.0.1", CookieSource::kCaller, false, nullptr,
         nullptr},
        {u"http://127.0.0.1:8080/x", u"c=1", CookieSource::kCaller, true,
         u"http://127.0.0.1:9999/x/y", u"http://127.0.0.1/"},
        // The caller's URL path is the default path; a response's default is its folder.
        {u"http://p.example/dir/page.htm", u"c=1", CookieSource::kCaller, true,
         u"http://p.example/dir/page.htm", u"http://p.example/dir/"},
        {u"http://p.example/dir/page.htm", u"c=1", CookieSource::kResponseHeader, true,
         u"http://p.example/dir/other.htm", u"http://p.example/"},
        {u"http://p.example/dir/page.htm", u"c=1; path=/", CookieSource::kResponseHeader, true,
         u"http://p.example/", nullptr},
        {u"http://s.example/", u"c=1; secure", CookieSource::kCaller, true, u"https://s.example/",
         u"http://s.example/"},
        {u"file:///tmp/x", u"c=1", CookieSource::kCaller, false, nullptr, nullptr},
        {u"http://e.example/", u"  ;  ", CookieSource::kCaller, false, nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        inet::CookieStore store(inet::InetDatabase::Open(m_profile.path() + "/case.db"), m_clock);
        EXPECT_EQ(store.SetCookie(c.url, c.data, c.source), c.accepted) << U8(c.data);
        if (c.visibleAt) {
            EXPECT_EQ(store.CookieText(c.visibleAt).value_or(u""), u"c=1") << U8(c.data);
        }
        if (c.notAt) {
            EXPECT_FALSE(store.CookieText(c.notAt).has_value()) << U8(c.data);
        }
        EXPECT_TRUE(store.DropSessionCookies());
    }
}

// The weekday and the zone may be missing, the month may come before the day, and a two-digit year
// is placed in its century: 94 is 1994 and 30 is 2030. A date without a time is refused, as are
// day 32, an unknown month and hour 25.
TEST(CookieParserTest, DatesInTheFormsServersSend) {
    struct {
        const char16_t* text;
        std::int64_t unixSeconds;  // -1: not a date
    } const kCases[] = {
        {u"Thu, 01-Jan-1970 00:00:00 GMT", 0},          {u"Thu, 01 Jan 1970 00:00:01 GMT", 1},
        {u"Sunday, 06-Nov-94 08:49:37 GMT", 784111777}, {u"Sun Nov  6 08:49:37 1994", 784111777},
        {u"Tue, 01-Jan-2030 00:00:00 GMT", 1893456000}, {u"01-Jan-30 00:00:00", 1893456000},
        {u"Feb 29 2000 12:00:00", 951825600},           {u"Thu, 01-Jan-1970", -1},
        {u"Thu, 32-Jan-1970 00:00:00 GMT", -1},         {u"Thu, 01-Foo-1970 00:00:00 GMT", -1},
        {u"Thu, 01-Jan-1970 25:00:00 GMT", -1},         {u"", -1},
    };
    for (const auto& c : kCases) {
        std::optional<std::int64_t> parsed = inet::ParseCookieDate(c.text);
        // Zero is a real result, the first second of 1970, so a negative number marks the texts
        // that must not parse.
        if (c.unixSeconds < 0) {
            EXPECT_FALSE(parsed.has_value()) << U8(c.text);
        } else {
            EXPECT_EQ(parsed.value_or(-1), c.unixSeconds) << U8(c.text);
        }
    }
}

// Only the first equals sign splits name from value, so "a=b=c" stays whole. Spaces around both
// are trimmed, attribute names match in any case, the domain loses its dot and its capitals, and
// an unknown attribute is passed over.
TEST(CookieParserTest, NameValueAndAttributes) {
    std::optional<inet::ParsedCookie> cookie = inet::ParseCookieData(
        u" id = a=b=c ; Path=/x; DOMAIN=.Example.COM; Max-Age=10; Secure; HttpOnly; junk");
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->name, u"id");
    EXPECT_EQ(cookie->value, u"a=b=c");
    EXPECT_EQ(cookie->path.value_or(u""), u"/x");
    EXPECT_EQ(cookie->domain.value_or(u""), u"example.com");
    EXPECT_EQ(cookie->maxAgeSeconds.value_or(0), 10);
    EXPECT_TRUE(cookie->secure);
    EXPECT_TRUE(cookie->httpOnly);

    // An attribute with an unusable value, here a path without a leading slash or an age that is
    // not a number, is left out without rejecting the cookie. An empty value is allowed.
    cookie = inet::ParseCookieData(u"name=; path=relative; max-age=abc");
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->name, u"name");
    EXPECT_EQ(cookie->value, u"");
    EXPECT_FALSE(cookie->path);
    EXPECT_FALSE(cookie->maxAgeSeconds);

    EXPECT_FALSE(inet::ParseCookieData(u"=").has_value());
}

// The library's functions over the profile store.
TEST(CookieFunctionsTest, GetAndSetThroughTheProfileWithSizeQueries) {
    test::TempProfile profile;
    // With an empty name the data holds the whole cookie; the next call passes name and value
    // apart, and both end up in the same form.
    EXPECT_TRUE(InternetSetCookie(u"http://f.example/", u"", u"a=1"));
    EXPECT_TRUE(InternetSetCookie(u"http://f.example/", u"b", u"2"));
    DWORD size = 0;
    // Without a buffer the call just reports the size needed, counting the terminating null: "a=1;
    // b=2" has 8 characters, so 9.
    ASSERT_TRUE(InternetGetCookie(u"http://f.example/", u"", nullptr, &size));
    EXPECT_EQ(size, std::u16string(u"a=1; b=2").size() + 1);
    std::u16string text;
    // Room for 3 is too little for 9, so the call fails and writes the size needed back into the
    // variable, from which a caller can try again.
    DWORD tooSmall = 3;
    EXPECT_FALSE(InternetGetCookie(u"http://f.example/", u"", &text, &tooSmall));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tooSmall, size);
    ASSERT_TRUE(InternetGetCookie(u"http://f.example/", u"", &text, &size));
    EXPECT_EQ(text, u"a=1; b=2");

    // Having no cookies is a failure with an error code of its own, which tells it apart from a
    // buffer that is too small.
    EXPECT_FALSE(InternetGetCookie(u"http://none.example/", u"", nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_FALSE(InternetSetCookie(u"not a url", u"", u"a=1"));
}

TEST(CookieFunctionsTest, EndOfBrowserSessionDropsOnlySessionCookies) {
    test::TempProfile profile;
    ASSERT_TRUE(InternetSetCookie(u"http://s.example/", u"", u"session=1"));
    ASSERT_TRUE(InternetSetCookie(u"http://s.example/", u"",
                                  u"lasting=2; expires=Fri, 01-Jan-2100 00:00:00 GMT"));
    std::u16string text;
    DWORD size = 100;
    ASSERT_TRUE(InternetGetCookie(u"http://s.example/", u"", &text, &size));
    EXPECT_EQ(text, u"session=1; lasting=2");

    // Refresh and settings-changed keep them.
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_REFRESH));
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_SETTINGS_CHANGED));
    // The call can write to the size as well as read it, so ample room is set again before each
    // read.
    size = 100;
    ASSERT_TRUE(InternetGetCookie(u"http://s.example/", u"", &text, &size));
    EXPECT_EQ(text, u"session=1; lasting=2");

    // This notification ends the session: the cookie without an expiry goes, and the one dated
    // 2100 stays.
    ASSERT_TRUE(InternetSetNotification(INTERNET_OPTION_END_BROWSER_SESSION));
    size = 100;
    ASSERT_TRUE(InternetGetCookie(u"http://s.example/", u"", &text, &size));
    EXPECT_EQ(text, u"lasting=2");
}

}  // namespace
}  // namespace lumexo
