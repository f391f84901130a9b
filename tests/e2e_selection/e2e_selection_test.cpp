// Proxy selection, harvesting and the security level end to end: the installed toolbar in
// lumexo-browser driven by headless scripts, pages and proxies on loopback, in Protected Mode
// (every settings change through the broker) and without.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/engine/zone_policy.h"
#include "platform/base/text.h"
#include "platform/inet/proxy_settings.h"
#include "platform/registry/registry.h"
#include "platform/urlmon/zone_manager.h"
#include "tests/support/child_process.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/installed_toolbar.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

using Mode = BrowserMode;
// Each test below walks these in order, the protected run first, inside one test body. Servers and
// proxies are created outside that loop, so their request records cover both runs, and what the
// first run leaves in the registry is still there for the second unless the test resets it.
const Mode kModes[] = {Mode::kProtected, Mode::kMedium};

// A screenshot file name: "<name>-protected.png" or "<name>-medium.png".
std::string ShotName(const std::string& name, Mode mode) {
    return name + (mode == Mode::kProtected ? "-protected" : "-medium") + ".png";
}

// The lines of `output` that start with `prefix`, in order.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix) {
    // A last line without a newline still counts: `end` then becomes the size, and `start` moves
    // past it, which ends the loop. For "ab\ncd" the pieces are [0,2) and [3,5). Empty output
    // gives an empty list.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(start, end - start);
        if (line.starts_with(prefix))
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The image numbers the security level button showed at each dump of the toolbar.
std::vector<std::string> SecurityImages(const std::string& output) {
    std::vector<std::string> images;
    for (const std::string& line : LinesStartingWith(output, "button | Lumexo.SecurityLevel |")) {
        // The number is what follows the last "| image ", which is 8 characters long. A button
        // without an image adds "none" instead of being skipped, so entry n still belongs to dump
        // n.
        const std::size_t at = line.rfind("| image ");
        images.push_back(at == std::string::npos ? "none" : line.substr(at + 8));
    }
    return images;
}

// The selected line of the Select Proxy combo box at each dump of the toolbar.
std::vector<std::string> SelectedProxies(const std::string& output) {
    std::vector<std::string> selected;
    // The prefix itself contains " | ", so rfind finds a separator in every matching line. The
    // text after the last one is the selected entry, such as "Proxy: (none)".
    for (const std::string& line : LinesStartingWith(output, "combo-box | Lumexo.SelectProxy |"))
        selected.push_back(line.substr(line.rfind(" | ") + 3));
    return selected;
}

// Whether a request for `path` of `server` was recorded by `proxy`.
bool WentThrough(const HttpTestProxy& proxy,
                 const HttpTestServer& server,
                 const std::string& path) {
    // A client asks a proxy for the absolute URL, not for the bare path, so the target is compared
    // with the server's full address.
    for (const RecordedRequest& request : proxy.Requests()) {
        if (request.target == server.Url(path))
            return true;
    }
    return false;
}

// Back to a zone that never had a level set: the medium defaults.
void ResetInternetZone() {
    // A missing key is as good as a deleted one, because a fresh profile has none. The function
    // returns void because the ASSERT macros require it.
    const LSTATUS status =
        RegDeleteTree(HKEY_CURRENT_USER, InternetZoneManager::ZoneKey(URLZONE_INTERNET));
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
}

using SelectionEndToEndTest = InstalledToolbarTest;

// One click moves the level medium to high, high to low, or low to medium. The button images
// follow: 217 for medium, 216 for high, 218 for low. The same page is loaded at each of the three
// levels, and its text and the cookies sent afterwards show what that level let it do.
TEST_F(SelectionEndToEndTest, SecurityClicksCycleTheLevelAndTheLevelDecidesWhatPagesMayDo) {
    HttpTestServer server;
    // The div starts with a text of its own, so a page dump has a line starting with "Script "
    // whether or not the script ran. One cookie lasts for the session and the other has an expiry,
    // so both kinds are covered.
    server.Route(
        "/active.htm",
        {.body = "<html><body><div id=\"out\">Script did not run</div><script>"
                 "document.getElementById('out').innerHTML = 'Script ran';</script>"
                 "</body></html>",
         .setCookies = {"visit=session1; path=/",
                        "kept=persistent1; expires=Wed, 01 Jan 2031 00:00:00 GMT; path=/"}});
    server.Route("/check.htm", {.body = "<html><body><p>Check</p></body></html>"});
    const std::string active = server.Url("/active.htm");
    const std::string check = server.Url("/check.htm");
    for (Mode mode : kModes) {
        // The script's last click leaves the zone at high. Without the reset the second mode would
        // start at image 216 instead of 217.
        ResetInternetZone();
        // The toolbar is dumped five times, after 0, 1, 2, 3 and 4 clicks. The check page is
        // loaded only after the high and the low visit to the active page, which gives two check
        // requests in each run.
        const std::string output = RunBrowser(
            mode,
            // A fresh zone is medium; a click makes it high.
            "navigate \"" + active + "\"\ndump-page\ndump-toolbar\n" + "screenshot \"" +
                Screenshot(ShotName("security-medium", mode).c_str()) + "\"\n" +
                "click Lumexo.SecurityLevel\ndump-toolbar\n" + "screenshot \"" +
                Screenshot(ShotName("security-high", mode).c_str()) + "\"\n" + "navigate \"" +
                active + "\"\ndump-page\nnavigate \"" + check + "\"\n" +
                // High to low: scripts run and cookies are kept.
                "click Lumexo.SecurityLevel\ndump-toolbar\n" + "screenshot \"" +
                Screenshot(ShotName("security-low", mode).c_str()) + "\"\n" + "navigate \"" +
                active + "\"\ndump-page\nnavigate \"" + check + "\"\n" +
                // Low to medium, medium to high.
                "click Lumexo.SecurityLevel\ndump-toolbar\nclick Lumexo.SecurityLevel\n" +
                "dump-toolbar\nquit\n");
        EXPECT_EQ(SecurityImages(output),
                  (std::vector<std::string>{"217", "216", "218", "217", "216"}))
            << BrowserModeName(mode) << "\n"
            << output;
        // The three page dumps come at medium, high and low, so only the last may show that the
        // script ran.
        const std::vector<std::string> results = LinesStartingWith(output, "Script ");
        EXPECT_EQ(results, (std::vector<std::string>{"Script did not run", "Script did not run",
                                                     "Script ran"}))
            << BrowserModeName(mode) << "\n"
            << output;
    }
    // Per mode: the check after the high level's page carries no cookie, the one after the low
    // level's page both.
    std::vector<std::string> cookies;
    // The server outlives both runs, so its record holds protected high, protected low,
    // medium-mode high and medium-mode low, in that order.
    for (const RecordedRequest& request : server.Requests()) {
        if (request.target == "/check.htm")
            cookies.push_back(request.Header("Cookie"));
    }
    // Stops here on a wrong count, since the loop below indexes up to 3.
    ASSERT_EQ(cookies.size(), 4u);
    for (std::size_t run = 0; run < 2; ++run) {
        // For run 1 this is entry 2: still empty, although the low step of run 0 had already been
        // given the persistent cookie.
        EXPECT_EQ(cookies[2 * run], "") << "run " << run;
        EXPECT_NE(cookies[2 * run + 1].find("visit=session1"), std::string::npos) << run;
        EXPECT_NE(cookies[2 * run + 1].find("kept=persistent1"), std::string::npos) << run;
    }
}

// Image 219 stands for a zone whose policies fit none of the three levels. A click there leads to
// medium (217), not to a neighbour in the usual cycle.
TEST_F(SelectionEndToEndTest, ACustomZoneShowsItsOwnImageAndOneClickMakesItMedium) {
    for (Mode mode : kModes) {
        // Medium but for scripts, written as another program would.
        InternetZoneManager zones;
        // The whole set is written again for each mode, because the click in the previous run left
        // the zone at medium.
        for (const auto& [action, policy] : DefaultZonePolicies()) {
            // A single action that differs from the defaults is enough to make the zone custom.
            const DWORD value = action == 0x1400 ? URLPOLICY_ALLOW : policy;
            ASSERT_EQ(zones.SetZoneActionPolicy(URLZONE_INTERNET, action, &value, sizeof value,
                                                URLZONEREG_DEFAULT),
                      S_OK);
        }
        const std::string output = RunBrowser(
            mode,
            "dump-toolbar\nscreenshot \"" +
                Screenshot(
                    (std::string("security-") + BrowserModeName(mode) + "-custom.png").c_str()) +
                "\"\nclick Lumexo.SecurityLevel\ndump-toolbar\nquit\n");
        EXPECT_EQ(SecurityImages(output), (std::vector<std::string>{"219", "217"}))
            << BrowserModeName(mode) << "\n"
            << output;
    }
}

TEST_F(SelectionEndToEndTest, TwoWindowsKeepTheirSecurityButtonsInStep) {
    for (Mode mode : kModes) {
        ResetInternetZone();
        // Commands after new-window act on the second window. Its first click takes 217 to 216,
        // which both windows then show; its second takes 216 to 218, which is read in the first
        // window. The waits give the other window time to notice the change.
        const std::string output =
            RunBrowser(mode,
                       "dump-toolbar\nnew-window\nclick Lumexo.SecurityLevel\nwait 2500\n"
                       "switch-window 1\ndump-toolbar\nswitch-window 2\ndump-toolbar\n"
                       "click Lumexo.SecurityLevel\nwait 2500\nswitch-window 1\ndump-toolbar\n"
                       "quit\n");
        // Each window starts from the level the other one left.
        EXPECT_EQ(SecurityImages(output), (std::vector<std::string>{"217", "216", "216", "218"}))
            << BrowserModeName(mode) << "\n"
            << output;
    }
}

// The harvest reads the page on show, so each use follows a navigate to a list page. Both
// fragments end in a newline and can be spliced between other commands.
constexpr char kHarvest[] = "answer OK\nclick ToolBand.Nop \"Harvest...\"\n";
constexpr char kShowPage[] = "click ToolBand.Nop \"Proxy Servers...\"\n";

TEST_F(SelectionEndToEndTest, HarvestTestAndChooseAProxyThenGoDirectAgainInTwoWindows) {
    HttpTestProxy good;
    HttpTestProxy spare;
    HttpTestServer server;
    // Harvested in code-unit order: the proxy with the smaller port text is line 1.
    const bool goodFirst = good.HostText() < spare.HostText();
    // Line #0 of the combo is the direct connection, so harvested proxies count from 1. The ports
    // differ from run to run, so the line has to be worked out here.
    const std::string goodLine = goodFirst ? "#1" : "#2";
    server.Route("/list.htm", {.body = "<html><body><h1>Proxies</h1><p>Fast: " + good.HostText() +
                                       ", also " + spare.HostText() + ".</p><p>Updated at " +
                                       "12:30, list version 2.</p></body></html>"});
    // The page for the speed test: a body of 30000 bytes gives the test something to measure, so
    // the speed shown later is not 0.0.
    server.Route("/test.htm", {.generatedBodySize = 30000});
    server.Route("/through.htm", {.body = "<html><body><p>Fetched page</p></body></html>"});
    server.Route("/direct.htm", {.body = "<html><body><p>Fetched page</p></body></html>"});
    for (Mode mode : kModes) {
        // The toolbar is dumped four times: after the harvest, which selects nothing; after the
        // choice; in the new window; and in the first window after the return to direct. Ending on
        // a direct connection lets the second mode expect "(none)" at its first dump without a
        // reset.
        const std::string output = RunBrowser(
            mode, "navigate \"" + server.Url("/list.htm") + "\"\n" + kHarvest + "dump-toolbar\n" +
                      kShowPage + "wait 500\npage-type ProxyTestPage \"" + server.Url("/test.htm") +
                      "\"\n" + "page-type ProxyTimeOut 5\npage-click TestAll\nwait 4000\n" +
                      "navigate \"" + server.Url("/list.htm") + "\"\n" +
                      // The proxy chosen in the first window is the second window's selection too.
                      "choose Lumexo.SelectProxy " + goodLine + "\nwait 2500\ndump-toolbar\n" +
                      "screenshot \"" + Screenshot(ShotName("select-proxy-chosen", mode).c_str()) +
                      "\"\n" + "navigate \"" + server.Url("/through.htm") + "\"\ndump-page\n" +
                      "new-window\ndump-toolbar\n" +
                      // A direct connection chosen in the second window reaches the first one.
                      "choose Lumexo.SelectProxy #0\nwait 2500\nswitch-window 1\ndump-toolbar\n" +
                      "navigate \"" + server.Url("/direct.htm") + "\"\ndump-page\nquit\n");
        const std::vector<std::string> selected = SelectedProxies(output);
        ASSERT_EQ(selected.size(), 4u) << BrowserModeName(mode) << "\n" << output;
        EXPECT_EQ(selected[0], "Proxy: (none)") << BrowserModeName(mode);
        // Tested: the speed is a measured one.
        EXPECT_TRUE(selected[1].starts_with("Proxy: " + good.HostText() + "   (")) << selected[1];
        // An untested proxy shows 0.0 KB/s, so this fails if TestAll stored no result before the
        // choice was made.
        EXPECT_EQ(selected[1].find("(0.0 KB/s)"), std::string::npos) << selected[1];
        EXPECT_TRUE(selected[1].ends_with(" KB/s)")) << selected[1];
        EXPECT_EQ(selected[2], selected[1]) << BrowserModeName(mode) << ": the new window";
        EXPECT_EQ(selected[3], "Proxy: (none)") << BrowserModeName(mode) << "\n" << output;
        EXPECT_TRUE(WentThrough(good, server, "/through.htm")) << BrowserModeName(mode);
        EXPECT_FALSE(WentThrough(good, server, "/direct.htm")) << BrowserModeName(mode);
        EXPECT_EQ(LinesStartingWith(output, "Fetched page").size(), 2u) << output;
    }
    // The speed test may use the spare proxy too, so only the page fetched after the choice tells
    // whether it was ever selected.
    EXPECT_FALSE(WentThrough(spare, server, "/through.htm"));
    // Each comparison adds 0 or 1. One direct fetch in each mode makes 2.
    int directFetches = 0;
    for (const RecordedRequest& request : server.Requests())
        directFetches += request.target == "/direct.htm";
    EXPECT_EQ(directFetches, 2);
}

// The Cookie headers the server received for `path` (through a proxy or not), in order.
std::vector<std::string> CookiesSentFor(const HttpTestServer& server, const std::string& path) {
    std::vector<std::string> cookies;
    for (const RecordedRequest& request : server.Requests()) {
        // A request passed on by a proxy may carry the full URL as its target, so both forms
        // count. Each request adds one entry, which lets callers use the size as a request count.
        if (request.target == path || request.target == server.Url(path))
            cookies.push_back(request.Header("Cookie"));
    }
    return cookies;
}

// The Cookie headers tell the story: the list page gets sid and keep, the first request after the
// choice gets keep alone, and the next one gets keep plus the fresh cookie set in between.
TEST_F(SelectionEndToEndTest, ChoosingAProxyEndsTheSessionCookiesOfTheBrowsersOwnStoreOnce) {
    HttpTestProxy proxy;
    HttpTestServer server;
    server.Route("/list.htm",
                 {.body = "<html><body><p>Proxy: " + proxy.HostText() + "</p></body></html>"});
    server.Route("/login.htm",
                 {.body = "<html><body><p>Signed in</p></body></html>",
                  .setCookies = {"sid=s1; path=/",
                                 "keep=p1; expires=Wed, 01 Jan 2031 00:00:00 GMT; path=/"}});
    // After the change: a session cookie of the new session, which the next request keeps.
    server.Route("/through.htm", {.body = "<html><body><p>Fetched page</p></body></html>",
                                  .setCookies = {"fresh=f1; path=/"}});
    server.Route("/again.htm", {.body = "<html><body><p>Fetched page</p></body></html>"});
    for (Mode mode : kModes) {
        // Each mode starts on a direct connection, in a zone that keeps cookies (the medium
        // defaults refuse them).
        const LSTATUS reset = RegDeleteTree(HKEY_CURRENT_USER, kInternetSettingsKey);
        ASSERT_TRUE(reset == ERROR_SUCCESS || reset == ERROR_FILE_NOT_FOUND) << reset;
        InternetZoneManager zones;
        for (const auto& [action, policy] : DefaultZonePolicies()) {
            // Both actions are allowed because the login page sets one persistent and one session
            // cookie. The rest stay at the defaults.
            const bool cookies =
                action == host::URLACTION_COOKIES || action == host::URLACTION_COOKIES_SESSION;
            const DWORD value = cookies ? URLPOLICY_ALLOW : policy;
            ASSERT_EQ(zones.SetZoneActionPolicy(URLZONE_INTERNET, action, &value, sizeof value,
                                                URLZONEREG_DEFAULT),
                      S_OK);
        }
        // The server's record spans both modes, so the count is 0 before the first run and 1
        // before the second. Exactly one more request is expected each time.
        const std::size_t before = CookiesSentFor(server, "/through.htm").size();
        const std::string output = RunBrowser(
            mode, "navigate \"" + server.Url("/login.htm") + "\"\nnavigate \"" +
                      server.Url("/list.htm") + "\"\n" + kHarvest +
                      "choose Lumexo.SelectProxy #1\nwait 2500\ndump-toolbar\nnavigate \"" +
                      server.Url("/through.htm") + "\"\ndump-page\nnavigate \"" +
                      server.Url("/again.htm") + "\"\ndump-page\nquit\n");
        EXPECT_EQ(SelectedProxies(output),
                  (std::vector<std::string>{"Proxy: " + proxy.HostText() + "   (0.0 KB/s)"}))
            << BrowserModeName(mode) << "\n"
            << output;
        EXPECT_TRUE(WentThrough(proxy, server, "/through.htm")) << BrowserModeName(mode);
        const std::vector<std::string> list = CookiesSentFor(server, "/list.htm");
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back(), "sid=s1; keep=p1") << BrowserModeName(mode) << ": before the change";
        const std::vector<std::string> through = CookiesSentFor(server, "/through.htm");
        ASSERT_EQ(through.size(), before + 1) << BrowserModeName(mode) << "\n" << output;
        EXPECT_EQ(through.back(), "keep=p1") << BrowserModeName(mode) << ": after the change";
        const std::vector<std::string> again = CookiesSentFor(server, "/again.htm");
        ASSERT_FALSE(again.empty());
        // If the session ended again on this request, fresh would be gone and only keep=p1 would
        // arrive.
        EXPECT_EQ(again.back(), "keep=p1; fresh=f1")
            << BrowserModeName(mode) << ": the new session's cookie is dropped only once";
    }
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, kInternetSettingsKey), ERROR_SUCCESS);
}

TEST_F(SelectionEndToEndTest, AProxyServerChangedByAnotherProgramRefreshesTheCombo) {
    HttpTestServer server;
    // Nothing is fetched after the proxy is switched on, so no proxy has to answer at this
    // address.
    server.Route("/list.htm", {.body = "<html><body><p>gate.example:3128</p></body></html>"});
    for (Mode mode : kModes) {
        const std::string script = (fs::path(profile.path()) / "watch.txt").string();
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the browser starts.
        std::ofstream(script) << "navigate \"" + server.Url("/list.htm") + "\"\n" + kHarvest +
                                     "dump-toolbar\nwait 5000\ndump-toolbar\nquit\n";
        std::vector<std::string> arguments = {"--headless", "--script", script};
        if (mode == Mode::kMedium)
            arguments.push_back("--no-protected-mode");
        // Started as a child process, not through RunBrowser, because the test has to act while
        // the browser is still running.
        ChildProcess browser(BinDirectory() + "/lumexo-browser", arguments);
        ASSERT_TRUE(browser.started());
        // Once the first dump is out the browser waits; the change comes from another program.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls the output so far. If the deadline passes, the test goes on and the comparison of
        // the dumps below reports it.
        while (SelectedProxies(browser.Output()).empty() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The address is written before the switch, so it is in place once the proxy is enabled.
        // Both writes and the refresh must fit into the script's wait of 5000 ms.
        const ProgramResult set =
            RunReg({"add", "HKCU\\" + std::string(U8(kInternetSettingsKey)), "/v", "ProxyServer",
                    "/t", "REG_SZ", "/d", "gate.example:3128", "/f"});
        const ProgramResult enable =
            RunReg({"add", "HKCU\\" + std::string(U8(kInternetSettingsKey)), "/v", "ProxyEnable",
                    "/t", "REG_DWORD", "/d", "1", "/f"});
        EXPECT_EQ(set.exitCode, 0) << set.errors;
        EXPECT_EQ(enable.exitCode, 0) << enable.errors;
        EXPECT_EQ(browser.Wait(60000), 0) << browser.Errors();
        EXPECT_EQ(
            SelectedProxies(browser.Output()),
            (std::vector<std::string>{"Proxy: (none)", "Proxy: gate.example:3128   (0.0 KB/s)"}))
            << BrowserModeName(mode) << "\n"
            << browser.Output();
        // Removes the proxy just set, so the next mode's first dump shows "(none)" again. The key
        // must exist here, since both values were written under it.
        ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, kInternetSettingsKey), ERROR_SUCCESS);
    }
}

}  // namespace
}  // namespace lumexo::test
