// The proxy list in the browser, end to end: Lumexo.dll installed and registered in a fresh
// profile, lumexo-browser driven by a headless script in Protected Mode. Three proxies are added
// through the Add Proxy Server dialog (one good, one that alters the page, one that stalls),
// tested with Test All, sorted by speed; the list with its speeds is stored and shown again,
// also in a second window.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/installed_toolbar.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

constexpr char kShowPage[] = "click ToolBand.Nop \"Proxy Servers...\"\n";

class ProxyListEndToEndTest : public InstalledToolbarTest {
  protected:
    static std::string StartPage() {
        return "file://" + std::string(LUMEXO_E2E_PROXY_DATA) + "/start.htm";
    }
    std::string PageUrl() const { return AsciiLower("res://" + dll + "/proxies.htm"); }
    static std::string AddThroughDialog(const HttpTestProxy& proxy) {
        return "fill 1108 127.0.0.1\nfill 1109 " + std::to_string(proxy.port()) +
               "\nanswer OK\npage-click ManualAdd\n";
    }
    // The dumps of the page in the output, in order: the text after each "Location: ".
    static std::vector<std::string> Dumps(const std::string& output) {
        std::vector<std::string> dumps;
        for (size_t at = output.find("Location: "); at != std::string::npos;) {
            const size_t next = output.find("Location: ", at + 1);
            dumps.push_back(output.substr(at, next == std::string::npos ? next : next - at));
            at = next;
        }
        return dumps;
    }
};

TEST_F(ProxyListEndToEndTest, AddTestSortAndSeeTheStoredListInASecondWindow) {
    HttpTestServer server;
    server.Route("/test.htm", {.generatedBodySize = 60000});
    HttpTestProxy good;
    HttpTestProxy altering;
    altering.alterBody = true;
    HttpTestProxy stalling;
    stalling.stallAfterHeaders = true;
    const std::string running = Screenshot("proxy-list-running.png");
    const std::string tested = Screenshot("proxy-list-tested.png");
    const std::string sorted = Screenshot("proxy-list-sorted.png");
    const std::string second = Screenshot("proxy-list-second-window.png");

    const std::string output = RunBrowser(
        BrowserMode::kProtected,
        "navigate \"" + StartPage() + "\"\n" + kShowPage + AddThroughDialog(stalling) +
            AddThroughDialog(altering) + AddThroughDialog(good) + "page-type ProxyTestPage \"" +
            server.Url("/test.htm") + "\"\n" + "page-type ProxyTimeOut 3\n" +
            "page-click TestAll\n" + "wait 300\n" + "screenshot \"" + running + "\"\n" +
            "wait 6000\n" + "dump-page\n" + "screenshot \"" + tested + "\"\n" + "navigate \"" +
            PageUrl() + "/OnSortBySpeed\"\n" + "wait 300\n" + "dump-page\n" + "screenshot \"" +
            sorted + "\"\n" + "navigate \"" + StartPage() + "\"\n" + kShowPage + "wait 500\n" +
            "dump-page\n" + "new-window\n" + "switch-window 2\n" + kShowPage + "wait 500\n" +
            "dump-page\n" + "screenshot \"" + second + "\"\n" + "quit\n");

    const std::string goodAddress = good.HostText();
    const std::string alteringAddress = altering.HostText();
    const std::string stallingAddress = stalling.HostText();
    // After the tests: a speed for the good proxy, N/A for the two others.
    const std::vector<std::string> dumps = Dumps(output);
    ASSERT_EQ(dumps.size(), 4u) << output;
    const std::string& afterTests = dumps[0];
    EXPECT_TRUE(std::regex_search(
        afterTests, std::regex(std::regex_replace(goodAddress, std::regex("\\."), "\\.") +
                               "\\s+[0-9]+\\.[0-9]")))
        << afterTests;
    const auto countOf = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(countOf(afterTests, "N/A"), 2u) << afterTests;

    // Sorted by speed, the good proxy comes first; the failed ones keep their order.
    const std::string& afterSort = dumps[1];
    const size_t goodAt = afterSort.find(goodAddress);
    const size_t stallingAt = afterSort.find(stallingAddress);
    const size_t alteringAt = afterSort.find(alteringAddress);
    ASSERT_NE(goodAt, std::string::npos) << afterSort;
    EXPECT_LT(goodAt, stallingAt) << afterSort;
    EXPECT_LT(stallingAt, alteringAt) << afterSort;

    // Shown again, and in a second window: the stored list in the sorted order with its speeds.
    for (size_t i : {2u, 3u}) {
        const std::string& shown = dumps[i];
        const std::string marker = i == 2 ? "shown again" : "second window";
        const size_t g = shown.find(goodAddress);
        ASSERT_NE(g, std::string::npos) << marker << "\n" << output;
        EXPECT_LT(g, shown.find(stallingAddress)) << marker << "\n" << shown;
        EXPECT_LT(shown.find(stallingAddress), shown.find(alteringAddress)) << marker;
        EXPECT_TRUE(std::regex_search(shown, std::regex("[0-9]+\\.[0-9]"))) << marker << shown;
    }
    // The window that ran the tests still knows they failed; the stored list keeps speeds
    // only, so the second window shows the failed proxies as untested.
    EXPECT_EQ(countOf(dumps[2], "N/A"), 2u) << dumps[2];
    EXPECT_EQ(countOf(dumps[3], "N/A"), 0u) << dumps[3];
    for (const std::string& shot : {running, tested, sorted, second})
        EXPECT_TRUE(fs::exists(shot)) << shot;
}

}  // namespace
}  // namespace lumexo::test
