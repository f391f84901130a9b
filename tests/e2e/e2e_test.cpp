// The toolbar in the browser, end to end: Lumexo.dll installed in a folder of its own in a
// fresh profile, registered with lumexo-regsvr beside the broker's elevation policy, and
// lumexo-browser driven by headless scripts, with Protected Mode and without.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "broker/client/broker_client.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/http_test_server.h"
#include "tests/support/installed_toolbar.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

constexpr char kProductKey[] = "Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
constexpr char kLowRegistry[] = "Software\\Microsoft\\Internet Explorer\\LowRegistry\\";

using Mode = BrowserMode;

const char* ModeName(Mode mode) {
    return BrowserModeName(mode);
}

int CountLines(const std::string& text, const std::string& prefix) {
    int count = 0;
    std::size_t position = 0;
    while ((position = text.find(prefix, position)) != std::string::npos) {
        if (position == 0 || text[position - 1] == '\n')
            ++count;
        position += prefix.size();
    }
    return count;
}

using EndToEndTest = InstalledToolbarTest;

const Mode kModes[] = {Mode::kProtected, Mode::kMedium};

TEST_F(EndToEndTest, EveryWindowShowsTheWholeLayoutAndQuittingTearsEverythingDown) {
    for (Mode mode : kModes) {
        const std::string shot =
            Screenshot(mode == Mode::kProtected ? "e2e-toolbar-low.png" : "e2e-toolbar-medium.png");
        const std::string output =
            RunBrowser(mode, "navigate \"file://" + std::string(LUMEXO_E2E_DATA) + "/page.htm\"\n" +
                                 "dump-toolbar\n" + "screenshot \"" + shot + "\"\n" +
                                 "new-window\n" + "dump-toolbar\n" + "close-window\n" + "quit\n");
        // Two windows, each with its own band and all the layout's controls.
        EXPECT_EQ(CountLines(output, "menu | ToolBand.Nop |"), 2) << ModeName(mode) << output;
        EXPECT_EQ(CountLines(output, "combo-box | Lumexo.SelectProxy |"), 2) << ModeName(mode);
        EXPECT_EQ(CountLines(output, "read-only | Lumexo.CookiePreview |"), 2) << ModeName(mode);
        EXPECT_EQ(CountLines(output, "  button | ToolBand.ToolbarLayout | Customize... |"), 2)
            << ModeName(mode);
        EXPECT_EQ(output.find("Uninstall"), std::string::npos);
        EXPECT_TRUE(fs::exists(shot)) << shot;
    }
}

TEST_F(EndToEndTest, TheLayoutAndFirstRunMarkGoToTheRootTheIntegrityLevelAllows) {
    struct {
        Mode mode;
        std::u16string subKey;
    } const kCases[] = {
        {Mode::kProtected, U16(std::string(kLowRegistry) + kProductKey)},
        {Mode::kMedium, U16(kProductKey)},
    };
    for (const auto& c : kCases) {
        RunBrowser(c.mode,
                   "navigate \"file://" + std::string(LUMEXO_E2E_DATA) + "/page.htm\"\nquit\n");
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, c.subKey, u"FirstRun"), u"No")
            << ModeName(c.mode);
        EXPECT_FALSE(ReadRegistryData(HKEY_CURRENT_USER, c.subKey, u"DisabledCommands").empty())
            << ModeName(c.mode) << ": the stored copy of the layout";
    }
}

TEST_F(EndToEndTest, NavigationsProceedAndHomeAndHelpReachTheMakersPages) {
    // The maker's pages come from a loopback server set as the browser's proxy, so nothing
    // leaves this machine.
    HttpTestServer server;
    server.Route("/", {.body = "<html><body><p>Orvane home</p></body></html>"});
    server.Route("/lumexo12help/help_toc.htm",
                 {.body = "<html><body><p>Help contents</p></body></html>"});
    const std::u16string settings =
        u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, settings, u"ProxyEnable", 1, std::nullopt));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, settings, u"ProxyServer",
                                    U16(server.HostText()), std::nullopt));
    for (Mode mode : kModes) {
        const std::string page = "file://" + std::string(LUMEXO_E2E_DATA) + "/page.htm";
        const std::string output = RunBrowser(
            mode, "navigate \"" + page + "\"\ndump-page\nclick Lumexo.Home\nwait 3000\n" +
                      "dump-page\nclick Lumexo.Help\nwait 3000\ndump-page\nquit\n");
        EXPECT_NE(output.find("Nothing here is an event of the toolbar."), std::string::npos)
            << ModeName(mode) << ": the ordinary page was not cancelled\n"
            << output;
        EXPECT_NE(output.find("Orvane home"), std::string::npos) << ModeName(mode) << output;
        EXPECT_NE(output.find("Help contents"), std::string::npos) << ModeName(mode) << output;
    }
    bool sawHome = false;
    bool sawHelp = false;
    for (const RecordedRequest& request : server.Requests()) {
        sawHome |= request.target == "http://www.orvane.com/";
        sawHelp |= request.target == "http://www.orvane.com/lumexo12help/help_toc.htm";
    }
    EXPECT_TRUE(sawHome && sawHelp);
}

TEST_F(EndToEndTest, BrokeredWritesOfALowIntegrityProcessGoThroughTheRegisteredPolicy) {
    const std::u16string key = U16(kProductKey);
    setenv(kEnvIntegrity, "low", 1);
    ASSERT_TRUE(IsProtectedMode());
    EXPECT_FALSE(WriteRegistryString(HKEY_CURRENT_USER, key, u"Check", u"direct", std::nullopt))
        << "a low-integrity process may not write there itself";
    EXPECT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, key, u"Check", u"brokered", kBrokerId))
        << "the broker, started at medium integrity by the policy, writes it";
    setenv(kEnvIntegrity, "medium", 1);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, u"Check"), u"brokered");
}

TEST_F(EndToEndTest, UnregisteredTheBrowserShowsNoToolbar) {
    ASSERT_EQ(RunProgram("lumexo-regsvr", {"/u", "/s", dll}, {}, 30000).exitCode, 0);
    const std::string output = RunBrowser(Mode::kProtected, "dump-toolbar\nquit\n");
    EXPECT_EQ(output.find("Lumexo."), std::string::npos) << output;
}

}  // namespace
}  // namespace lumexo::test
