// The Select Proxy combo box over a real proxy manager and the browser's settings in a fresh
// profile: its lines and selection, which refreshes keep the lines, what a chosen line does;
// and harvesting a page shown in a live browser into the list.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "broker/client/broker_client.h"
#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "options/page_helpers.h"
#include "platform/inet/proxy_settings.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "proxy/harvest_prompt.h"
#include "proxy/proxy_page_features.h"
#include "proxy/proxy_selection.h"
#include "tests/options/options_test_util.h"
#include "tests/options/quiet_browser_host.h"
#include "toolband/engine/command.h"
#include "toolband/engine/command_observer.h"
#include "toolband/engine/module_path.h"
#include "toolband/product/context.h"

namespace lumexo::test {
namespace {

using host::BrowserC;
using host::BrowserServices;

// Writes both values under the current user's key, so a test starts from a known proxy state. The
// ASSERTs return from this helper alone: after a failed write the test is marked failed but its
// caller goes on. The server text is written even when enabled is 0, which lets a step keep b:2
// stored while the connection is direct.
void SetBrowserSettings(DWORD enabled, std::u16string_view server) {
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyEnable", enabled,
                                   std::nullopt));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyServer", server,
                                    std::nullopt));
}

// Counts selection notifications and ignores the other events. A test sets the count back to zero
// itself before the call it wants to measure.
class SelectionCounter final : public CommandObserverI {
  public:
    void OnEnabledChanged() override {}
    void OnImageChanged() override {}
    void OnToolTipChanged() override {}
    void OnTextChanged() override {}
    void OnSelectionChanged() override { ++changes; }
    void OnCheckedChanged() override {}
    int changes = 0;
};

class ProxyComboTest : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        combo.AddObserver(&counter);
    }
    // The counter is declared after the combo and so is destroyed before it; detaching here keeps
    // the combo from holding a pointer to a dead observer.
    void TearDown() override { combo.RemoveObserver(&counter); }

    ProxyManagerC manager;
    CommandC combo;
    SelectionCounter counter;
};

TEST_F(ProxyComboTest, LinesShowEachLiveEntryWithItsSpeedAndOnlyTheirChangeRebuildsThem) {
    // The entry pointer is kept because a later step marks this same entry removed.
    ProxyC* a = manager.AddProxy(u"a:1", 12.5);
    manager.AddProxy(u"b:2", 0);
    SetBrowserSettings(1, u"a:1");
    const std::u16string lineA = u"Proxy: a:1   (12.5 KB/s)";
    const std::u16string lineB = u"Proxy: b:2   (0.0 KB/s)";
    const std::u16string lineB75 = u"Proxy: b:2   (7.5 KB/s)";
    // The steps build on one another: each starts from the manager, combo and registry the one
    // before it left. The selection is a zero-based line index with "(none)" at 0. Lines are
    // compared as text, so a speed of 0.04 shows as 0.0, and the speed step keeps selection 0
    // because the per-protocol server text is still stored.
    struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::u16string> lines;
        int selection;
        int notifications;  // a rebuild clears the selection first: two
    } const kSteps[] = {
        {"first fill", [] {}, {u"Proxy: (none)", lineA, lineB}, 1, 1},
        {"nothing changed", [] {}, {u"Proxy: (none)", lineA, lineB}, 1, 0},
        {"the active proxy moves",
         [] { SetBrowserSettings(1, u"b:2"); },
         {u"Proxy: (none)", lineA, lineB},
         2,
         1},
        {"a direct connection",
         [] { SetBrowserSettings(0, u"b:2"); },
         {u"Proxy: (none)", lineA, lineB},
         0,
         1},
        {"a server per protocol matches no entry",
         [] { SetBrowserSettings(1, u"http=a:1;https=a:1"); },
         {u"Proxy: (none)", lineA, lineB},
         0,
         0},
        {"a speed change rebuilds",
         [&] { manager.AddProxy(u"b:2", 7.5); },
         {u"Proxy: (none)", lineA, lineB75},
         0,
         2},
        {"a removed entry loses its line",
         [&] { a->SetRemoval(kRemoved); },
         {u"Proxy: (none)", lineB75},
         0,
         2},
        {"an added entry",
         [&] { manager.AddProxy(u"c.lan:3", 0.04); },
         {u"Proxy: (none)", lineB75, u"Proxy: c.lan:3   (0.0 KB/s)"},
         0,
         2},
        {"a missing server text counts as the entry",
         [] {
             // Deleting the whole key is what makes the server text missing rather than empty. It
             // takes ProxyEnable with it, so that value is written again to leave the proxy
             // switched on with no server named. The expected selection is then 1, the line of
             // b:2, the first live entry.
             ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, kInternetSettingsKey), ERROR_SUCCESS);
             ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyEnable",
                                            1, std::nullopt));
         },
         {u"Proxy: (none)", lineB75, u"Proxy: c.lan:3   (0.0 KB/s)"},
         1,
         1},
    };
    for (const auto& step : kSteps) {
        step.change();
        // Reset after the change and before the refresh, so that just the notifications of this
        // one refresh are counted.
        counter.changes = 0;
        RefreshProxyCombo(manager, combo);
        EXPECT_EQ(combo.GetItems().strings, step.lines) << step.name;
        EXPECT_EQ(combo.GetItems().selection, step.selection) << step.name;
        EXPECT_EQ(counter.changes, step.notifications) << step.name;
    }
}

TEST_F(ProxyComboTest, AChosenLineAppliesItsEntryOrTheDirectConnection) {
    manager.AddProxy(u"a:1", 12.5);
    // The entry stays reachable in the manager but is no longer live, so the case for b:2 shows
    // that a removed entry can't be chosen by its old line.
    manager.AddProxy(u"b:2", 0)->SetRemoval(kRemoved);
    manager.AddProxy(u"c:3", 0);
    // Order matters here: the refused lines expect the settings that the c:3 case left behind,
    // which shows that a refused line writes nothing. The c:3 case also carries no speed, so the
    // address alone has to be enough to find the entry, while a lower-case "proxy:" is refused.
    struct {
        const char* text;
        bool handled;
        const char16_t* entry;  // the chosen entry; null: none
        DWORD enabled;          // the settings afterwards
        std::u16string server;
    } const kCases[] = {
        {"Proxy: a:1   (12.5 KB/s)", true, u"a:1", 1, u"a:1"},
        {"Proxy: (none)", true, nullptr, 0, u""},
        {"Proxy: c:3", true, u"c:3", 1, u"c:3"},
        {"Proxy: zz:9   (0.0 KB/s)", false, nullptr, 1, u"c:3"},
        {"Proxy: b:2   (0.0 KB/s)", false, nullptr, 1, u"c:3"},
        {"proxy: a:1   (12.5 KB/s)", false, nullptr, 1, u"c:3"},
        {"", false, nullptr, 1, u"c:3"},
    };
    for (const auto& c : kCases) {
        // The result has three outcomes: no value for a line that is not recognised, a value with
        // a null entry for the direct connection, and a value with an entry for a listed proxy.
        const std::optional<ProxyChoice> choice = ChooseProxyItem(manager, U16(c.text));
        ASSERT_EQ(choice.has_value(), c.handled) << c.text;
        if (choice) {
            const std::u16string chosen = choice->entry ? choice->entry->GetAddress() : u"";
            EXPECT_EQ(chosen, c.entry ? c.entry : u"") << c.text;
        }
        // Read back from the registry rather than from the returned choice, to prove the choice
        // was applied. The direct connection expects 0 here and an empty server text below.
        EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyEnable"),
                  c.enabled)
            << c.text;
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyServer"),
                  c.server)
            << c.text;
    }
}

// The product's features over a live browser: the page to harvest is a file of the profile.
class ProxyFeaturesFlowTest : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        RecordModulePath(LUMEXO_RESOURCES_DIR);
        automation::Reset();
        browser = BrowserC::CreateTopLevel(services, &host);
        // The features store their list under the same root and key that the tests read and write
        // directly. The combo is handed over by address, so it has to outlive the features.
        features.SetUp({.productRoot = HKEY_CURRENT_USER,
                        .productKey = std::u16string(kProductKey),
                        .selectProxy = &combo});
    }
    void TearDown() override {
        // The browser is null if SetUp stopped before creating it. Closing it here happens while
        // the host and services it was created with still exist.
        if (browser)
            browser->Close();
        RecordModulePath(u"");
    }
    void Load(const std::string& name, const std::string& html) {
        const auto path = Folder() / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the browser opens it.
        std::ofstream(path, std::ios::binary) << html;
        ASSERT_EQ(browser->Navigate(MakeFileUrl(FolderU16(), U16(name))), S_OK);
        // Loading goes on while messages are pumped, so the page can't be read straight after
        // Navigate. The wait gives up after ten seconds and fails the test.
        ASSERT_TRUE(PumpMessagesUntil([&] { return browser->ReadyState() == READYSTATE_COMPLETE; },
                                      std::chrono::seconds(10)));
    }
    // Gives the live addresses in list order, so tests can check order as well as content. Null
    // slots and removed entries are skipped.
    std::vector<std::u16string> Addresses() const {
        std::vector<std::u16string> addresses;
        for (int i = 0; i < features.manager()->Count(); ++i) {
            if (const ProxyC* entry = features.manager()->At(i); entry && entry->IsLive())
                addresses.push_back(entry->GetAddress());
        }
        return addresses;
    }

    // Members are destroyed in reverse order: the features go before the combo they point to, and
    // the browser reference before its host and services.
    BrowserServices services;
    QuietHost host;
    ComPtr<BrowserC> browser;
    CommandC combo;
    ProxyPageFeaturesC features;
};

TEST_F(ProxyFeaturesFlowTest, HarvestAsksThenAddsTheAddressesSavesTheListAndRefillsTheCombo) {
    // Given a speed so that the harvest has a measured entry to reset.
    features.manager()->AddProxy(u"gate.lan:8080", 3.0);
    Load("list.htm",
         "<html><body><p>Fresh: gate.lan:8080, Gate.lan:8080 and 10.0.0.1:80.</p>"
         "<p>Again 10.0.0.1:80; at 12:30 see version 1.2:3</p></body></html>");
    // Queued ahead of the call because Harvest shows the box and takes its answer before it
    // returns.
    automation::QueueMessageBoxAnswer(IDOK);
    features.Harvest(browser.Get(), nullptr);
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    const MessageBoxRecord& asked = automation::ShownMessageBoxes()[0];
    EXPECT_EQ(asked.text, u"Found 4 proxy servers. Would you like to add them to the list?");
    EXPECT_EQ(asked.title, u"Harvest Proxy Servers");
    EXPECT_EQ(asked.type, MB_OKCANCEL | MB_ICONQUESTION);
    // Added in code-unit order; the one already listed moves to the end, untested.
    EXPECT_EQ(Addresses(), (std::vector<std::u16string>{u"1.2:3", u"10.0.0.1:80", u"Gate.lan:8080",
                                                        u"gate.lan:8080"}));
    EXPECT_EQ(features.manager()->Find(u"gate.lan:8080")->GetState(), kUntested);
    // Saved once, as the stored form of the list.
    const std::vector<std::uint8_t> stored =
        ReadRegistryData(HKEY_CURRENT_USER, kProductKey, u"ProxyList");
    // Builds the multi-string layout: address and speed alternate, each ended by a null, and the
    // empty last item adds the extra null that closes the list.
    std::u16string expected;
    for (const char16_t* item : {u"1.2:3", u"0.0", u"10.0.0.1:80", u"0.0", u"Gate.lan:8080", u"0.0",
                                 u"gate.lan:8080", u"0.0", u""})
        expected += std::u16string(item) + u'\0';
    // The registry gives bytes and the expected text counts UTF-16 units, hence the factor of two.
    // This has to be an ASSERT, since the next check reads that many units from the stored buffer.
    ASSERT_EQ(stored.size(), expected.size() * 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(stored.data()), expected.size()),
              expected);
    // Four entries plus the "(none)" line, filled by Harvest without a separate refresh call.
    EXPECT_EQ(combo.GetItems().strings.size(), 5u);
    EXPECT_EQ(combo.GetItems().strings[4], u"Proxy: gate.lan:8080   (0.0 KB/s)");
}

TEST_F(ProxyFeaturesFlowTest, CancelNoMatchAndAnEmptyPageAddNothing) {
    struct {
        const char* name;
        std::string body;
        int answer;            // queued for the box, 0 for none expected
        const char16_t* text;  // the box shown; null: none
        UINT type;
    } const kCases[] = {
        {"cancelled", "<p>proxy.example:3128</p>", IDCANCEL,
         u"Found 1 proxy servers. Would you like to add them to the list?",
         MB_OKCANCEL | MB_ICONQUESTION},
        {"nothing found", "<p>Only 12:30 and host:80 here.</p>", IDOK,
         u"No proxy servers on the form <address>:<port> were found on the current page.",
         MB_OK | MB_ICONINFORMATION},
        {"an empty page", "", 0, nullptr, 0},
    };
    int page = 0;
    for (const auto& c : kCases) {
        // Clears the boxes recorded by the previous case, so the count below belongs to this case
        // alone.
        automation::Reset();
        Load("page" + std::to_string(++page) + ".htm", "<html><body>" + c.body + "</body></html>");
        if (c.answer)
            automation::QueueMessageBoxAnswer(c.answer);
        features.Harvest(browser.Get(), nullptr);
        const auto& shown = automation::ShownMessageBoxes();
        // Stops the test on a wrong count, because shown[0] is read next and must exist.
        ASSERT_EQ(shown.size(), c.text ? 1u : 0u) << c.name;
        if (c.text) {
            EXPECT_EQ(shown[0].text, c.text) << c.name;
            EXPECT_EQ(shown[0].title, u"Harvest Proxy Servers") << c.name;
            EXPECT_EQ(shown[0].type, c.type) << c.name;
        }
        EXPECT_TRUE(Addresses().empty()) << c.name;
    }
}

TEST_F(ProxyFeaturesFlowTest, AReloadTakesAnotherWindowsListButNotThisWindowsOlderOne) {
    ProxyC* a = features.manager()->AddProxy(u"a:1", 0);
    // Stores a:1 with speed 0.0 as this window's own save; the next change is made in memory
    // alone.
    features.CommitPage(nullptr);
    // A test ends after the save: the stored list is this window's own, and older.
    features.manager()->AddProxy(u"a:1", 5.0);
    // The stored list still matches this window's save, so the newer 5.0 must survive the reload.
    features.ReloadList();
    EXPECT_EQ(a->GetState(), kMeasured);
    EXPECT_EQ(a->GetSpeed(), 5.0);
    // Another window stores its list.
    const auto data = RegMultiStringBytes({u"a:1", u"2.5", u"b:2", u"0.0"});
    ScopedHKey key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                             key.Receive()),
              ERROR_SUCCESS);
    // Written straight to the registry, past the features object, so that it looks like another
    // window's save.
    ASSERT_EQ(RegSetValueEx(key.Get(), u"ProxyList", REG_MULTI_SZ, data.data(),
                            static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
    features.ReloadList();
    // The pointer from the start of the test is read again: the reload updates the existing entry
    // from 5.0 to 2.5 and adds b:2 beside it.
    EXPECT_EQ(a->GetSpeed(), 2.5);
    EXPECT_EQ(combo.GetItems().strings,
              (std::vector<std::u16string>{u"Proxy: (none)", u"Proxy: a:1   (2.5 KB/s)",
                                           u"Proxy: b:2   (0.0 KB/s)"}));
}

TEST_F(ProxyFeaturesFlowTest, AChoiceWhileThePageIsShownMovesItsCheckMark) {
    ProxyC* a = features.manager()->AddProxy(u"a:1", 12.5);
    ASSERT_TRUE(features.ShowPage(browser.Get()));
    ASSERT_TRUE(PumpMessagesUntil([&] { return browser->ReadyState() == READYSTATE_COMPLETE; },
                                  std::chrono::seconds(10)));
    features.OnProxyChosen(browser.Get(), u"Proxy: a:1   (12.5 KB/s)");
    EXPECT_EQ(features.manager()->CurrentEntry(), a);
    EXPECT_TRUE(a->IsCurrent());
    features.OnProxyChosen(browser.Get(), u"Proxy: (none)");
    EXPECT_EQ(features.manager()->CurrentEntry(), nullptr);
    EXPECT_FALSE(a->IsCurrent());
    // Away from the page the mark stays where it was.
    Load("other.htm", "<html><body><p>Elsewhere</p></body></html>");
    features.OnProxyChosen(browser.Get(), u"Proxy: a:1   (12.5 KB/s)");
    // Here the two differ: the choice took effect, so the entry is current, while the manager's
    // marked entry is still null from the earlier "(none)".
    EXPECT_EQ(features.manager()->CurrentEntry(), nullptr);
    EXPECT_TRUE(a->IsCurrent());
}

}  // namespace
}  // namespace lumexo::test
