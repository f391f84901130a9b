// The browser over loopback HTTP: pages, cookies by the Internet zone's policy, the proxy of
// the Internet settings, scripts by the zone's policy, and failed connections.
#include <gtest/gtest.h>

#include <fstream>

#include "host/engine/url_loader.h"
#include "platform/registry/registry.h"
#include "platform/urlmon/zone_manager.h"
#include "tests/host/browser_fixture.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"

namespace lumexo::host::test {
namespace {

using lumexo::test::HttpTestProxy;
using lumexo::test::HttpTestResponse;
using lumexo::test::HttpTestServer;

// A UTF-8 HTML answer. Each entry of cookies is the full text of one cookie with its attributes,
// such as "visit=1; path=/".
HttpTestResponse Html(std::string body, std::vector<std::string> cookies = {}) {
    HttpTestResponse response;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    response.body = std::move(body);
    response.setCookies = std::move(cookies);
    return response;
}

// Stores an allow policy for one action of the Internet zone, which is the zone the loopback
// server's pages fall under in these tests. A failed assertion leaves only this helper, and the
// calling test goes on.
void AllowInInternetZone(DWORD action) {
    DWORD allow = URLPOLICY_ALLOW;
    ASSERT_EQ(InternetZoneManager().SetZoneActionPolicy(URLZONE_INTERNET, action, &allow,
                                                        sizeof allow, URLZONEREG_DEFAULT),
              S_OK);
}

class HttpBrowserTest : public BrowserFixture {
  protected:
    HttpTestServer server;
};

TEST_F(HttpBrowserTest, LoadsAPageWithItsEvents) {
    server.Route("/page.htm", Html("<html><head><title>Served</title></head>"
                                   "<body><p>Over the loopback</p></body></html>"));
    const std::u16string url = U16(server.Url("/page.htm"));
    ASSERT_TRUE(NavigateAndWait(url));
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"BeforeNavigate2 top " + U8(url),
                                        "NavigateComplete2 top " + U8(url), "DownloadComplete",
                                        "DocumentComplete top " + U8(url)}));
    EXPECT_NE(PageText().find(u"Over the loopback"), std::u16string::npos);
    EXPECT_EQ(host.title, u"Served");
}

TEST_F(HttpBrowserTest, CookiesSetByAPageAreSentBackWhenTheZoneAllowsThem) {
    // Both actions are needed here: with 0x1A03 alone, the cookie with an expiry date would stay
    // out, as the next test shows.
    AllowInInternetZone(0x1A02);
    AllowInInternetZone(0x1A03);
    server.Route(
        "/set", Html("<p>set</p>",
                     {"visit=1; path=/", "kept=2; path=/; expires=Fri, 01 Jan 2100 00:00:00 GMT"}));
    server.Route("/check", Html("<p>check</p>"));
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/set"))));
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/check"))));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first request is the one that receives the cookies, so it cannot carry any yet.
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    const std::string sent = requests[1].Header("Cookie");
    EXPECT_NE(sent.find("visit=1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("kept=2"), std::string::npos) << sent;
}

// The server's request list grows through the whole test: indexes 0 and 1 belong to the first pair
// of visits, 2 and 3 to the second. The checks therefore look at 1 and 3, the two requests for
// /check.
TEST_F(HttpBrowserTest, TheZoneKeepsCookiesOutByDefaultAndPersistentOnesByTheirOwnPolicy) {
    server.Route(
        "/set", Html("<p>set</p>",
                     {"visit=1; path=/", "kept=2; path=/; expires=Fri, 01 Jan 2100 00:00:00 GMT"}));
    server.Route("/check", Html("<p>check</p>"));
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/set"))));
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/check"))));
    EXPECT_FALSE(server.Requests()[1].HasHeader("Cookie"));

    // Session cookies only.
    AllowInInternetZone(0x1A03);
    // The page has to be visited again, because its cookies were turned away the first time and
    // the new policy can only admit cookies that arrive after it.
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/set"))));
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/check"))));
    const std::string sent = server.Requests()[3].Header("Cookie");
    EXPECT_NE(sent.find("visit=1"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("kept=2"), std::string::npos) << sent;
}

TEST_F(HttpBrowserTest, PagesComeThroughTheProxyOfTheInternetSettings) {
    HttpTestProxy proxy;
    server.Route("/via.htm", Html("<p>Through the proxy</p>"));
    HKEY key = kNullHKey;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER,
                             u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                             KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const DWORD enable = 1;
    // A REG_SZ value is stored with its terminating zero, which is appended here so that size()
    // counts it. The size is given in bytes: a host text of 14 characters makes 15 units and so 30
    // bytes.
    const std::u16string server16 = U16(proxy.HostText()) + u'\0';
    EXPECT_EQ(RegSetValueEx(key, u"ProxyEnable", REG_DWORD, &enable, sizeof enable), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, u"ProxyServer", REG_SZ, server16.data(),
                            static_cast<DWORD>(server16.size() * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/via.htm"))));
    EXPECT_NE(PageText().find(u"Through the proxy"), std::u16string::npos) << U8(PageText());
    ASSERT_EQ(proxy.RequestCount(), 1);
    // A proxy is asked for the full URL, where a server would get only the path /via.htm.
    EXPECT_EQ(proxy.Requests()[0].target, server.Url("/via.htm"));
}

TEST_F(HttpBrowserTest, ScriptsOfTheInternetZoneRunOnlyWhenItsPolicyAllows) {
    server.Route("/script.htm",
                 Html("<div id=\"out\">static</div>"
                      "<script>document.getElementById('out').innerHTML = 'scripted';</script>"));
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/script.htm"))));
    // With scripts not allowed the page gets no script engine at all, so its text stays as served.
    EXPECT_EQ(browser->Script(), nullptr);
    EXPECT_NE(PageText().find(u"static"), std::u16string::npos);

    // The policy is changed between two loads of the same page; the second load is what picks it
    // up.
    AllowInInternetZone(0x1400);
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/script.htm"))));
    EXPECT_NE(browser->Script(), nullptr);
    EXPECT_NE(PageText().find(u"scripted"), std::u16string::npos) << U8(PageText());
}

TEST_F(HttpBrowserTest, RedirectsAreFollowedAndFailuresShowTheErrorPage) {
    HttpTestResponse moved;
    moved.redirectTo = server.Url("/target.htm");
    server.Route("/moved", moved);
    server.Route("/target.htm", Html("<p>Arrived</p>"));
    ASSERT_TRUE(NavigateAndWait(U16(server.Url("/moved"))));
    EXPECT_NE(PageText().find(u"Arrived"), std::u16string::npos);

    // The wait succeeds although nothing could be loaded, because the error page is itself a
    // document that completes.
    ASSERT_TRUE(NavigateAndWait(u"http://127.0.0.1:1/nothing-listens"));
    EXPECT_NE(PageText().find(u"The page cannot be displayed"), std::u16string::npos);
}

// A page longer than the bound is cut there: over HTTP the transfer is dropped after the bound
// (the server's 24 MB are never all read), from a file only the bound is read. Either way the
// page begins with the notice and keeps the text that came.
TEST_F(HttpBrowserTest, APageLongerThanTheBoundIsShownCutWithANotice) {
    HttpTestResponse huge;
    huge.headers = {{"Content-Type", "text/html"}};
    // Three times the bound of 8 MB gives the 24 MB. The server generates the body from this size,
    // so the test need not hold it in memory.
    huge.generatedBodySize = 3 * static_cast<long long>(kMostBodyBytes);
    server.Route("/huge.htm", huge);
    const std::string file = profile.path() + "/long.htm";
    {
        // The inner block closes the stream, so the whole file is written before the browser reads
        // it.
        std::ofstream out(file, std::ios::binary);
        out << "<p>" << std::string(kMostBodyBytes, 'w') << "</p><p>after the bound</p>";
    }
    const struct {
        const char* label;
        std::u16string url;
    } kCases[] = {
        {"http", U16(server.Url("/huge.htm"))},
        {"file", U16("file://" + file)},
    };
    for (const auto& c : kCases) {
        ASSERT_TRUE(NavigateAndWait(c.url)) << c.label;
        const std::u16string text = PageText();
        EXPECT_TRUE(text.starts_with(u"This page is longer than 8 MB.")) << c.label;
        EXPECT_EQ(text.find(u"after the bound"), std::u16string::npos) << c.label;
        // The opening tag takes 3 bytes of the bound in the file case, so the bound less 3 letters
        // remain, which is above the limit of the bound less 16. The upper limit leaves 200
        // characters of room for the notice.
        EXPECT_GT(text.size(), kMostBodyBytes - 16) << c.label;
        EXPECT_LT(text.size(), kMostBodyBytes + 200) << c.label;
    }

    // Exactly at the bound nothing is cut.
    const std::string fits = profile.path() + "/fits.htm";
    // The file has no markup, so its size is exactly the bound, the largest page that must come
    // through without a notice.
    std::ofstream(fits, std::ios::binary) << std::string(kMostBodyBytes, 'x');
    ASSERT_TRUE(NavigateAndWait(U16("file://" + fits)));
    EXPECT_EQ(PageText().find(u"This page is longer"), std::u16string::npos);
}

}  // namespace
}  // namespace lumexo::host::test
