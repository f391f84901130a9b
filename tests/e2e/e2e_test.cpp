// The toolbar in the browser, end to end: Lumexo.dll installed in a folder of its own in a
// fresh profile, registered with lumexo-regsvr beside the broker's elevation policy, and
// lumexo-browser driven by headless scripts, with Protected Mode and without.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "broker/broker_client.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kBrowserTimeoutMs = 60000;
constexpr char kProductKey[] = "Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
constexpr char kLowRegistry[] = "Software\\Microsoft\\Internet Explorer\\LowRegistry\\";

enum class Mode { kProtected, kMedium };

const char* ModeName(Mode mode) {
    return mode == Mode::kProtected ? "Protected Mode" : "no Protected Mode";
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

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed as setup installs it: the module and the broker in a folder of their own.
        const fs::path folder = fs::path(profile.path()) / "Program Files" / "Lumexo";
        fs::create_directories(folder);
        for (const char* file : {"Lumexo.dll", "LumexoHelper.exe"})
            fs::copy_file(fs::path(BinDirectory()) / file, folder / file);
        dll = (folder / "Lumexo.dll").string();
        ProgramResult registered = RunProgram("lumexo-regsvr", {"/s", dll}, {}, 30000);
        ASSERT_EQ(registered.exitCode, 0) << registered.errors;
        // The broker's elevation policy: medium integrity without asking.
        const std::u16string policy =
            std::u16string(kElevationPolicyKey) + std::u16string(kBrokerId);
        ScopedHKey key;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, policy, 0, KEY_ALL_ACCESS, key.Receive()),
                  ERROR_SUCCESS);
        for (auto [name, text] :
             {std::pair<const char16_t*, std::string>{u"AppPath", folder.string()},
              {u"AppName", "LumexoHelper.exe"}}) {
            const auto bytes = RegStringBytes(U16(text));
            ASSERT_EQ(RegSetValueEx(key.Get(), name, REG_SZ, bytes.data(),
                                    static_cast<DWORD>(bytes.size())),
                      ERROR_SUCCESS);
        }
        const DWORD silentMedium = 3;
        ASSERT_EQ(RegSetValueEx(key.Get(), u"Policy", REG_DWORD, &silentMedium, sizeof(DWORD)),
                  ERROR_SUCCESS);
    }

    // Runs the script; the browser's output, with its exit code checked.
    std::string RunBrowser(Mode mode, const std::string& script, int expectedExit = 0) {
        const fs::path path = fs::path(profile.path()) / "script.txt";
        std::ofstream(path) << script;
        std::vector<std::string> arguments = {"--headless", "--script", path.string()};
        if (mode == Mode::kMedium)
            arguments.push_back("--no-protected-mode");
        ProgramResult result = RunProgram("lumexo-browser", arguments, {}, kBrowserTimeoutMs);
        EXPECT_EQ(result.exitCode, expectedExit) << ModeName(mode) << "\n"
                                                 << result.output << "\n"
                                                 << result.errors;
        return result.output;
    }

    std::string Screenshot(const char* name) {
        const char* dir = std::getenv("LUMEXO_SCREENSHOT_DIR");
        return ((dir && *dir) ? fs::path(dir) : fs::path(profile.path())) / name;
    }

    TempProfile profile;
    std::string dll;
};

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
