// The proxy list in the browser, end to end: Lumexo.dll installed and registered in a fresh
// profile, lumexo-browser driven by a headless script in Protected Mode. Three proxies are added
// through the Add Proxy Server dialog (one good, one that alters the page, one that stalls),
// tested with Test All, sorted by speed; the list with its speeds is stored and shown again,
// also in a second window. A text file of proxies is imported (merged, its bad lines named) and
// the list exported again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

TEST_F(ProxyListEndToEndTest, ImportMergesATextFileNamesItsBadLinesAndExportWritesTheList) {
    const fs::path files = fs::path(profile.path()) / "files";
    fs::create_directories(files);
    const fs::path import = files / "import.txt";
    std::ofstream(import) << "# proxies from another tool\n"
                             "10.0.0.1:8080\n"
                             "proxy.example:3128   # listed already\n"
                             "\n"
                             "10.0.0.1:8080\n"
                             "not a proxy\n"
                             "proxy.example:99999\n"
                             "[::1]:3128\n";
    for (BrowserMode mode : {BrowserMode::kProtected, BrowserMode::kMedium}) {
        const std::string name = BrowserModeName(mode);
        const fs::path exported =
            files /
            (mode == BrowserMode::kProtected ? "exported-protected.txt" : "exported-medium.txt");
        const std::string shot =
            Screenshot(mode == BrowserMode::kProtected ? "proxy-list-imported-protected.png"
                                                       : "proxy-list-imported-medium.png");
        const std::string output = RunBrowser(
            mode, "navigate \"" + StartPage() + "\"\n" + kShowPage + "page-click DeleteAll\n" +
                      "fill 1108 proxy.example\nfill 1109 3128\nanswer OK\n" +
                      "page-click ManualAdd\n" + "fill 1152 \"" + import.string() + "\"\n" +
                      "answer &Open\nanswer OK\npage-click Import\nwait 300\ndump-page\n" +
                      "screenshot \"" + shot + "\"\nmessage-boxes\n" + "fill 1152 \"" +
                      exported.string() + "\"\nanswer &Save\npage-click Export\n" +
                      // A second window shows the stored list: the import was saved.
                      "new-window\nswitch-window 2\n" + kShowPage + "wait 500\ndump-page\nquit\n");
        // The message names each bad line with its number and text.
        EXPECT_NE(output.find("Import Proxies | 3 addresses imported; these lines were skipped:"
                              "\\n\\nLine 6: \"not a proxy\" is not a host:port address "
                              "(there is no port).\\nLine 7: \"proxy.example:99999\" is not a "
                              "host:port address (the port is not between 1 and 65535)."),
                  std::string::npos)
            << name << "\n"
            << output;
        // Merged as adding merges: the listed address moved to the end of the file's order.
        const std::vector<std::string> dumps = Dumps(output);
        ASSERT_EQ(dumps.size(), 2u) << name << "\n" << output;
        for (const std::string& dump : dumps) {
            const std::string list = dump.substr(0, dump.find("Import Proxies |"));
            const size_t first = list.find("10.0.0.1:8080");
            const size_t second = list.find("proxy.example:3128");
            const size_t third = list.find("[::1]:3128");
            ASSERT_NE(first, std::string::npos) << name << "\n" << list;
            EXPECT_LT(first, second) << name << "\n" << list;
            EXPECT_LT(second, third) << name << "\n" << list;
            EXPECT_EQ(list.find("10.0.0.1:8080", first + 1), std::string::npos) << list;
            EXPECT_EQ(list.find("proxy.example:3128", second + 1), std::string::npos) << list;
            EXPECT_EQ(list.find("not a proxy"), std::string::npos) << list;
        }

        std::ifstream in(exported, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(written, "10.0.0.1:8080\nproxy.example:3128\n[::1]:3128\n") << name;
        EXPECT_TRUE(fs::exists(shot)) << shot;
    }
}

}  // namespace
}  // namespace lumexo::test
