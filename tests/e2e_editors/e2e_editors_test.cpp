// The editors in the browser, end to end: typed URLs edited after a real restart of the
// browser, the history of visited loopback pages listed, opened and deleted, and the cache of
// those visits summarised by day, shown and deleted. Screenshots of the three dialogs go to
// $LUMEXO_SCREENSHOT_DIR (else the profile).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/http_test_server.h"
#include "tests/support/installed_toolbar.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

constexpr std::u16string_view kTypedUrlsKey = u"Software\\Microsoft\\Internet Explorer\\TypedURLs";
constexpr int kBrowserTimeoutMs = 60000;

using EditorsEndToEndTest = InstalledToolbarTest;

// Waits, at most `limitMs`, until `done()` holds.
template <typename Done>
bool WaitFor(Done done, int limitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Whether a browser process of the profile that shares its windows still runs.
bool BrowsersRunning(const std::string& profile) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(profile) / "windows", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && ::kill(static_cast<pid_t>(std::stol(name)), 0) == 0)
            return true;
    }
    return false;
}

TEST_F(EditorsEndToEndTest, TypedUrlsAreEditedAfterARealRestartOfTheBrowser) {
    HttpTestServer server;
    server.Route("/typed.htm", {.body = "<html><body><p>Typed page</p></body></html>"});
    const std::string typed = "http://" + server.HostText() + "/typed.htm";
    for (BrowserMode mode : {BrowserMode::kMedium, BrowserMode::kProtected}) {
        const LSTATUS cleared = RegDeleteTree(HKEY_CURRENT_USER, kTypedUrlsKey);
        EXPECT_TRUE(cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND);
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kTypedUrlsKey, u"url1",
                                        u"http://old.example/", std::nullopt));
        const std::string shot =
            Screenshot(mode == BrowserMode::kProtected ? "e2e-typed-urls-low.png"
                                                       : "e2e-typed-urls-medium.png");
        // The restarted browser: the editor opens on its first download; the first entry is
        // changed (Return commits it) and OK writes the list.
        const fs::path restartScript = fs::path(profile.path()) / "restart.txt";
        std::ofstream(restartScript)
            << "steps-begin\n"
               "list-dump \"Edit Typed URLs\" 1067\n"
               "dialog-screenshot \"Edit Typed URLs\" \"" +
                   shot +
                   "\"\n"
                   "list-select \"Edit Typed URLs\" 1067 1\n"
                   "dialog-fill \"Edit Typed URLs\" 1072 http://edited.example/\n"
                   "dialog-key \"Edit Typed URLs\" 1072 Return\n"
                   "list-dump \"Edit Typed URLs\" 1067\n"
                   "dialog-click \"Edit Typed URLs\" OK\n"
                   "steps-end\n"
                   "wait 1500\n"
                   "steps-check\n"
                   "echo restarted-done\n"
                   "quit\n";
        const fs::path script = fs::path(profile.path()) / "script.txt";
        std::ofstream(script) << "address-type " << typed << "\n"
                              << "dump-page\n"
                                 "answer OK\n"
                                 "click Lumexo.EditTypedUrls\n"
                                 "wait 3000\n"
                                 "quit\n";
        std::vector<std::string> arguments = {"--headless", "--script", script.string()};
        if (mode == BrowserMode::kMedium)
            arguments.push_back("--no-protected-mode");
        ChildProcess browser(BinDirectory() + "/lumexo-browser", arguments,
                             {{"LUMEXO_BROWSER_SCRIPT", restartScript.string()}});
        ASSERT_TRUE(browser.started());
        EXPECT_EQ(browser.Wait(kBrowserTimeoutMs), 0) << browser.Errors();
        // The restarted browser writes to the same output.
        EXPECT_TRUE(
            WaitFor([&] { return browser.Output().find("restarted-done") != std::string::npos; },
                    kBrowserTimeoutMs))
            << BrowserModeName(mode) << "\n"
            << browser.Output() << browser.Errors();
        EXPECT_TRUE(WaitFor([&] { return !BrowsersRunning(profile.path()); }, kBrowserTimeoutMs));
        const std::string output = browser.Output();
        EXPECT_NE(output.find("Typed page"), std::string::npos) << output;
        // Closing, the first browser stored the typed address in front of the old one.
        EXPECT_NE(output.find("row 0: " + typed + "\nrow 1: http://old.example/"),
                  std::string::npos)
            << BrowserModeName(mode) << "\n"
            << output;
        EXPECT_NE(output.find("row 1: * http://edited.example/"), std::string::npos) << output;
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kTypedUrlsKey, u"url1"), U16(typed))
            << BrowserModeName(mode);
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kTypedUrlsKey, u"url2"),
                  u"http://edited.example/")
            << BrowserModeName(mode);
        EXPECT_TRUE(fs::exists(shot)) << shot;
    }
}

TEST_F(EditorsEndToEndTest, VisitedPagesAreListedOpenedAndDeletedAndTheirCacheByDay) {
    HttpTestServer server;
    server.Route("/a.htm", {.body = "<html><body><p>Page A</p></body></html>"});
    server.Route("/b.htm", {.body = "<html><body><p>Page B</p></body></html>"});
    const std::string a = "http://" + server.HostText() + "/a.htm";
    const std::string b = "http://" + server.HostText() + "/b.htm";
    const std::string visitedShot = Screenshot("e2e-visited-urls.png");
    const std::string cacheShot = Screenshot("e2e-edit-cache.png");
    const std::string filesShot = Screenshot("e2e-show-files.png");
    const std::string output = RunBrowser(
        BrowserMode::kMedium, "navigate " + a + "\nnavigate " + b + "\nnavigate " + a + "\n" +
                                  "steps-begin\n"
                                  "list-dump \"Edit Visited URLs\" 1113\n"
                                  "dialog-screenshot \"Edit Visited URLs\" \"" +
                                  visitedShot +
                                  "\"\n"
                                  "header-click \"Edit Visited URLs\" 1113 1\n"
                                  "list-dump \"Edit Visited URLs\" 1113\n"
                                  "list-select \"Edit Visited URLs\" 1113 2\n"
                                  "dialog-click \"Edit Visited URLs\" Go\n"
                                  "wait 1500\n"
                                  "echo after-go\n"
                                  "list-select \"Edit Visited URLs\" 1113 0\n"
                                  "dialog-click \"Edit Visited URLs\" Delete\n"
                                  "echo after-delete\n"
                                  "list-dump \"Edit Visited URLs\" 1113\n"
                                  "dialog-click \"Edit Visited URLs\" Close\n"
                                  "steps-end\n"
                                  "click Lumexo.EditVisitedUrls\n"
                                  "steps-check\n"
                                  "dump-page\n"
                                  "steps-begin\n"
                                  "list-dump \"Edit Cache\" 1081\n"
                                  "dialog-screenshot \"Edit Cache\" \"" +
                                  cacheShot +
                                  "\"\n"
                                  "list-select \"Edit Cache\" 1081 0\n"
                                  "steps-begin\n"
                                  "list-dump \"Show Files\" 1086\n"
                                  "list-select \"Show Files\" 1086 0\n"
                                  "wait 1000\n"
                                  "dialog-screenshot \"Show Files\" \"" +
                                  filesShot +
                                  "\"\n"
                                  "dialog-click \"Show Files\" \"Delete All\"\n"
                                  "dialog-click \"Show Files\" Close\n"
                                  "steps-end\n"
                                  "dialog-click \"Edit Cache\" \"Show Files\"\n"
                                  "steps-check\n"
                                  "echo after-show-files\n"
                                  "list-dump \"Edit Cache\" 1081\n"
                                  "dialog-click \"Edit Cache\" Close\n"
                                  "steps-end\n"
                                  "click Lumexo.EditCache\n"
                                  "steps-check\n"
                                  "quit\n");
    // Newest first: A, B, A (not folded: B lies between). By address: A, A, B.
    EXPECT_NE(output.find(" | " + a + "\nrow 1: "), std::string::npos) << output;
    const auto afterGo = output.find("after-go");
    ASSERT_NE(afterGo, std::string::npos) << output;
    // Go sent the browser to B; deleting the first A row leaves two rows.
    const auto afterDelete = output.find("after-delete");
    ASSERT_NE(afterDelete, std::string::npos);
    const std::string remaining =
        output.substr(afterDelete, output.find("Location:") - afterDelete);
    EXPECT_EQ(remaining.find("row 2:"), std::string::npos) << remaining;
    EXPECT_NE(output.find("Location: " + b), std::string::npos) << output;
    EXPECT_NE(output.find("Page B"), std::string::npos);
    // The visits' day holds the two pages' files; Show Files deleted them all, and the refilled
    // list has no day left.
    EXPECT_NE(output.find("\t2 files\t"), std::string::npos) << output;
    const auto afterShow = output.find("after-show-files");
    ASSERT_NE(afterShow, std::string::npos) << output;
    EXPECT_EQ(output.find("row 0:", afterShow), std::string::npos) << output.substr(afterShow);
    for (const std::string& shot : {visitedShot, cacheShot, filesShot})
        EXPECT_TRUE(fs::exists(shot)) << shot;
}

}  // namespace
}  // namespace lumexo::test
