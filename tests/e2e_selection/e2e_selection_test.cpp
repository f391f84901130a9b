// Proxy selection, harvesting and the security level end to end: the installed toolbar in
// lumexo-browser driven by headless scripts, pages and proxies on loopback, in Protected Mode
// (every settings change through the broker) and without.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/urlmon/zone_manager.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "tests/support/installed_toolbar.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

using Mode = BrowserMode;
const Mode kModes[] = {Mode::kProtected, Mode::kMedium};

// A screenshot file name: "<name>-protected.png" or "<name>-medium.png".
std::string ShotName(const std::string& name, Mode mode) {
    return name + (mode == Mode::kProtected ? "-protected" : "-medium") + ".png";
}

// The lines of `output` that start with `prefix`, in order.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix) {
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
        const std::size_t at = line.rfind("| image ");
        images.push_back(at == std::string::npos ? "none" : line.substr(at + 8));
    }
    return images;
}

// Back to a zone that never had a level set: the medium defaults.
void ResetInternetZone() {
    const LSTATUS status =
        RegDeleteTree(HKEY_CURRENT_USER, InternetZoneManager::ZoneKey(URLZONE_INTERNET));
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
}

using SelectionEndToEndTest = InstalledToolbarTest;

TEST_F(SelectionEndToEndTest, SecurityClicksCycleTheLevelAndTheLevelDecidesWhatPagesMayDo) {
    HttpTestServer server;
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
        ResetInternetZone();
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
        const std::vector<std::string> results = LinesStartingWith(output, "Script ");
        EXPECT_EQ(results, (std::vector<std::string>{"Script did not run", "Script did not run",
                                                     "Script ran"}))
            << BrowserModeName(mode) << "\n"
            << output;
    }
    // Per mode: the check after the high level's page carries no cookie, the one after the low
    // level's page both.
    std::vector<std::string> cookies;
    for (const RecordedRequest& request : server.Requests()) {
        if (request.target == "/check.htm")
            cookies.push_back(request.Header("Cookie"));
    }
    ASSERT_EQ(cookies.size(), 4u);
    for (std::size_t run = 0; run < 2; ++run) {
        EXPECT_EQ(cookies[2 * run], "") << "run " << run;
        EXPECT_NE(cookies[2 * run + 1].find("visit=session1"), std::string::npos) << run;
        EXPECT_NE(cookies[2 * run + 1].find("kept=persistent1"), std::string::npos) << run;
    }
}

TEST_F(SelectionEndToEndTest, ACustomZoneShowsItsOwnImageAndOneClickMakesItMedium) {
    for (Mode mode : kModes) {
        // Medium but for scripts, written as another program would.
        InternetZoneManager zones;
        for (const auto& [action, policy] : DefaultZonePolicies()) {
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

}  // namespace
}  // namespace lumexo::test
