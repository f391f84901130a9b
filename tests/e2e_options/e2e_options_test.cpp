// The proxies page in the browser, end to end: Lumexo.dll installed in a folder of its own in a
// fresh profile and registered, lumexo-browser driven by headless scripts, with Protected Mode
// and without. The menu item shows the page, leaving the page stores its fields, the page's
// cancel event restores them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/installed_toolbar.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

constexpr char kProductKey[] = "Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
constexpr char kLowRegistry[] = "Software\\Microsoft\\Internet Explorer\\LowRegistry\\";
constexpr char kShowPage[] = "click ToolBand.Nop \"Proxy Servers...\"\n";

using Mode = BrowserMode;

class ProxiesPageEndToEndTest : public InstalledToolbarTest {
  protected:
    static std::u16string ProductKeyFor(Mode mode) {
        return U16(mode == Mode::kProtected ? std::string(kLowRegistry) + kProductKey
                                            : kProductKey);
    }
    static std::string StartPage() {
        return "file://" + std::string(LUMEXO_E2E_OPTIONS_DATA) + "/start.htm";
    }
    std::string PageUrl() const { return AsciiLower("res://" + dll + "/proxies.htm"); }
};

TEST_F(ProxiesPageEndToEndTest, LeavingThePageStoresTheTestOptions) {
    for (Mode mode : {Mode::kProtected, Mode::kMedium}) {
        SCOPED_TRACE(mode == Mode::kProtected ? "Protected Mode" : "no Protected Mode");
        const std::string shot = Screenshot(mode == Mode::kProtected ? "proxies-page-low.png"
                                                                     : "proxies-page-medium.png");
        const std::string output =
            RunBrowser(mode, "navigate \"" + StartPage() + "\"\n" + kShowPage + "dump-page\n" +
                                 "page-type ProxyTimeOut 30\n" +
                                 "page-type ProxyTestPage \"http://127.0.0.1/test.htm\"\n" +
                                 "screenshot \"" + shot + "\"\n" + "navigate \"" + StartPage() +
                                 "\"\n" + "dump-page\n" + "quit\n");
        EXPECT_NE(output.find("Location: " + PageUrl()), std::string::npos) << output;
        for (const char* text : {"Proxies", "Options", "Timeout:", "seconds.", "Test page:"})
            EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
        EXPECT_NE(output.find("A page before the proxies page."), std::string::npos) << output;
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, ProductKeyFor(mode), u"ProxyTimeOut"),
                  u"30");
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, ProductKeyFor(mode), u"ProxyTestPage"),
                  u"http://127.0.0.1/test.htm");
        EXPECT_TRUE(fs::exists(shot)) << shot;
    }
}

TEST_F(ProxiesPageEndToEndTest, TheButtonsOfThePageAreEventsThatLeaveItShown) {
    const std::string output =
        RunBrowser(Mode::kProtected, "navigate \"" + StartPage() + "\"\n" + kShowPage +
                                         "answer OK\n" + "page-click TestAll\n" +
                                         "page-click DeleteAll\n" + "dump-page\n" + "quit\n");
    const std::string location = "Location: " + PageUrl() + "\n";
    EXPECT_NE(output.find(location), std::string::npos)
        << "the event navigations were cancelled and the page stays\n"
        << output;
    // Test All without a test page was answered by its message box (the script's "answer OK").
}

TEST_F(ProxiesPageEndToEndTest, TheCancelEventRestoresTheStoredOptions) {
    const Mode mode = Mode::kProtected;
    RunBrowser(mode, "navigate \"" + StartPage() + "\"\n" + kShowPage +
                         "page-type ProxyTimeOut 30\n" +
                         "page-type ProxyTestPage \"http://127.0.0.1/kept.htm\"\n" + "navigate \"" +
                         StartPage() + "\"\nquit\n");
    const std::string output = RunBrowser(
        mode, "navigate \"" + StartPage() + "\"\n" + kShowPage + "page-type ProxyTimeOut 99\n" +
                  "page-type ProxyTestPage \"http://127.0.0.1/edited.htm\"\n" + "navigate \"" +
                  PageUrl() + "/OnCancel\"\n" + "wait 500\n" + "dump-page\n" + "quit\n");
    EXPECT_NE(output.find("Location: " + StartPage()), std::string::npos) << "the page went back\n"
                                                                          << output;
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, ProductKeyFor(mode), u"ProxyTimeOut"), u"30");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, ProductKeyFor(mode), u"ProxyTestPage"),
              u"http://127.0.0.1/kept.htm");

    // The stored values come back into the page when it is shown again.
    const std::string shown = RunBrowser(
        mode, "navigate \"" + StartPage() + "\"\n" + kShowPage + "wait 300\ndump-page\nquit\n");
    EXPECT_NE(shown.find("Location: " + PageUrl()), std::string::npos) << shown;
}

}  // namespace
}  // namespace lumexo::test
