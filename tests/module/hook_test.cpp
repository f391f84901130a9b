// The band object and the product context, linked into the test: the band is sited in a frame
// of class "IEFrame" through a band site of the browser engine, builds its toolbar from the
// layout embedded in this program, hears the browser's events and is taken down.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "broker/client/broker_client.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/inet/proxy_settings.h"
#include "platform/system/builtin_modules.h"
#include "platform/system/module.h"
#include "platform/ui/automation.h"
#include "platform/ui/html_dialog.h"
#include "platform/ui/message_loop.h"
#include "tests/module/band_fixture.h"
#include "toolband/engine/command.h"
#include "toolband/engine/control.h"
#include "toolband/engine/control_collection.h"
#include "toolband/engine/module_path.h"
#include "toolband/engine/reflection_window.h"
#include "toolband/engine/web_browser_events.h"
#include "toolband/product/hook.h"
#include "toolband/product/product_ids.h"
#include "toolband/product/security_level_cmd.h"

namespace lumexo::test {
namespace {

using host::test::BrowserFixture;
using host::test::DataUrl;

// What the features behind the commands were asked, as far as the context's own decisions need
// them: the proxies page is every URL holding "proxies.htm", and its events end in "/OnTest".
struct FeatureRecord {
    // Plain counters, raised by the fakes below on every call. The cases check exact numbers or
    // differences from an earlier reading, so an extra call shows up just as a lost one does.
    int setUps = 0, pagesShown = 0, commits = 0, ticks = 0, watchStops = 0;
    int pageDetailRefreshes = 0;
    int reloads = 0;
    std::u16string chosen;
    // Starts at -1, outside the levels 0 to 3 that the cases use, so a level nobody has set is not
    // mistaken for level 0.
    int level = -1;
    // Empty means there is no preview to offer, which differs from an empty text. A case sets it
    // before a navigation and resets it to take the cookies away again.
    std::optional<std::u16string> cookies;
    // Borrowed pointer, taken when the proxies feature is set up. It is kept so that a case can
    // check who was named as the watcher.
    ProxyWatcherI* watcher = nullptr;
};

// The context owns this fake through a unique_ptr, while the record stays with the fixture. That
// is why results can be read without reaching into the context, and why the record has to outlive
// the band.
class RecordingProxies final : public ProxyFeaturesI {
  public:
    explicit RecordingProxies(FeatureRecord& record) : m_record(record) {}
    void SetUp(const ProxyFeaturesSetUp& setUp) override {
        ++m_record.setUps;
        m_record.watcher = setUp.watcher;
    }
    bool ShowPage(IWebBrowser2*) override {
        ++m_record.pagesShown;
        return true;
    }
    bool IsOnPage(const EventUrl& url) override {
        return url.raw.find(u"proxies.htm") != std::u16string::npos;
    }
    void CommitPage(IWebBrowser2*) override { ++m_record.commits; }
    bool HandleEventUrl(IWebBrowser2*, HWND, const EventUrl& url) override {
        // True means the URL was an event and has been consumed. The event URL case expects such a
        // navigation to be cancelled and any other to go on.
        return url.raw.ends_with(u"/OnTest");
    }
    void Tick(IWebBrowser2*) override { ++m_record.ticks; }
    bool FillPageIfNeeded(IWebBrowser2*) override { return false; }
    void StopWatching() override { ++m_record.watchStops; }
    void ReloadList() override { ++m_record.reloads; }
    void OnProxyChosen(IWebBrowser2*, std::u16string_view text) override { m_record.chosen = text; }
    void Harvest(IWebBrowser2*, HWND) override {}

  private:
    FeatureRecord& m_record;
};

// Reads and writes the one level field of the record. A case can therefore play a level changed
// behind the toolbar's back by assigning the field, with no call to SetLevel.
class RecordingSecurity final : public SecurityI {
  public:
    explicit RecordingSecurity(FeatureRecord& record) : m_record(record) {}
    bool Init() override { return true; }
    bool SetLevel(int level) override {
        m_record.level = level;
        return true;
    }
    int GetLevel() override { return m_record.level; }

  private:
    FeatureRecord& m_record;
};

class RecordingPageDetails final : public PageDetailsI {
  public:
    explicit RecordingPageDetails(FeatureRecord& record) : m_record(record) {}
    void SetUp(HKEY, std::u16string_view) override {}
    // The one call of this interface that is counted. The rest do nothing, so opening or choosing
    // in the page details control leaves no trace in the record.
    void Refresh(CommandC&, IWebBrowser2*) override { ++m_record.pageDetailRefreshes; }
    void DropDown(CommandC&, IWebBrowser2*) override {}
    void OnChosen(CommandC&, IWebBrowser2*, std::u16string_view) override {}
    void SwitchViewMode(CommandC&, IWebBrowser2*) override {}

  private:
    FeatureRecord& m_record;
};

class RecordingCookies final : public CookieToolsI {
  public:
    explicit RecordingCookies(FeatureRecord& record) : m_record(record) {}
    // Hands out whatever the record holds at the moment of the call, so a case must set the
    // cookies before it starts the navigation that is to show them.
    std::optional<std::u16string> PreviewText(IWebBrowser2*) override { return m_record.cookies; }
    void Edit(IWebBrowser2*, HWND) override {}

  private:
    FeatureRecord& m_record;
};

// Each case gets its own frame, rebar, manual timers and record. SitedHook puts a band with
// recording features on a site; the case then drives the band through the browser, through Click
// or through the context, and reads the outcome from the record and the event recorder.
class HookTest : public BrowserFixture {
  protected:
    void SetUp() override {
        // The base goes first because the lines below use the profile folder and the browser,
        // neither of which is declared in this class.
        BrowserFixture::SetUp();
        // This program carries the module's resources: it stands for the module, seen from a
        // folder of its own (the build's folder holds plug-ins that would join the toolbar).
        const std::filesystem::path folder = std::filesystem::path(profile.path()) / "module";
        // The folder has to exist before the link is made in it. Both calls throw on failure, so a
        // broken setup stops the case here and not later with a missing toolbar.
        std::filesystem::create_directories(folder);
        const std::filesystem::path program = folder / "module_hook_tests";
        // The link points at the running program, so the recorded path leads to the embedded
        // resources while its parent folder holds nothing else.
        std::filesystem::create_symlink(U8(GetModuleFileName(nullptr)), program);
        RecordModulePath(U16(program.string()));
        bands = std::make_unique<host::BandHost>(rebar, browser.Get());
    }
    void TearDown() override {
        // Unsiting takes the toolbar down and ends the event subscription while the frame and the
        // browser still exist. A case may have unsited its band already, as the quit case does;
        // the second call with null is then made all the same.
        for (auto& hook : hooks)
            hook->SetSite(nullptr);
        hooks.clear();
        bands.reset();
        // Only some cases register the dialog module; the others leave nothing to remove.
        (void)UnregisterBuiltinModule(kMshtmlModuleName);
        // The base goes last, since the bands released above were still attached to its browser.
        BrowserFixture::TearDown();
    }

    // The site keeps to the shared band host and rebar but takes the browser as an argument, so a
    // case can site a second band for another browser. The band host must exist by then, which
    // SetUp sees to.
    ComPtr<host::BandSiteC> MakeSite(IWebBrowser2* forBrowser) {
        return ComPtr<host::BandSiteC>(
            new host::BandSiteC(*bands, HandleFromWidget(window.rebar), forBrowser));
    }
    // A band sited in the test frame, with recording features behind its commands.
    HookC* SitedHook() {
        // Built on the manual timer service, so the band's timers fire when a case calls
        // timers.Advance and not with the passing of real time.
        ComPtr<HookC> hook(new HookC(timers));
        ProductFeatures recording;
        recording.proxies = std::make_unique<RecordingProxies>(record);
        recording.security = std::make_unique<RecordingSecurity>(record);
        recording.pageDetails = std::make_unique<RecordingPageDetails>(record);
        recording.cookies = std::make_unique<RecordingCookies>(record);
        // The features must be in place before SetSite, because siting is what sets them up: the
        // case on the sited band finds setUps at 1 right afterwards. Replacing them later would
        // leave the watcher unrecorded.
        hook->context().SetFeatures(std::move(recording));
        site = MakeSite(browser.Get());
        EXPECT_EQ(hook->SetSite(static_cast<IOleWindow*>(site.Get())), S_OK);
        // The vector's reference keeps the band alive after this function returns, so the raw
        // pointer handed out stays valid until TearDown clears the vector.
        hooks.push_back(hook);
        return hook.Get();
    }
    std::u16string Dump(HookC& hook) {
        std::u16string text;
        EXPECT_EQ(hook.DumpControls(&text), S_OK);
        return text;
    }
    // Compares whole entries, so the caller has to spell out the event name, the word "top" and
    // the full URL, as in "BeforeNavigate2 top " followed by the address.
    bool Saw(const std::string& event) {
        return std::find(recorder->events.begin(), recorder->events.end(), event) !=
               recorder->events.end();
    }

    // The order of these members matters. The rebar is built from the window and the timers from
    // the clock, so each must follow what it uses. Destruction runs backwards, so the bands go
    // before the record and timers they refer to.
    TestFrame window;
    ChildRebar rebar{*window.rebar};
    std::unique_ptr<host::BandHost> bands;
    ComPtr<host::BandSiteC> site;
    ManualTickClock clock;
    ManualTimerService timers{clock};
    FeatureRecord record;
    // Another name for the same record, not a second one: a value set through either is seen
    // through both.
    FeatureRecord* features = &record;
    std::vector<ComPtr<HookC>> hooks;
};

TEST_F(HookTest, AnswersTheBandInterfacesInOrderAndNoCommandTarget) {
    ComPtr<HookC> hook(new HookC(timers));
    struct {
        const char* name;
        IID iid;
    } const kCases[] = {
        {"IObjectWithSite", IID_IObjectWithSite},
        {"IInputObject", IID_IInputObject},
        {"IDeskBand", IID_IDeskBand},
        {"IOleWindow", IID_IOleWindow},
        {"IDockingWindow", IID_IDockingWindow},
        {"IIEHook", IID_IIEHook},
        {"IDispatch", IID_IDispatch},
        {"IUnknown", IID_IUnknown},
    };
    for (const auto& c : kCases) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(hook->QueryInterface(c.iid, answer.PutVoid()), S_OK) << c.name;
        // COM asks that an object show one identity whichever interface is queried. A part that
        // answered with an IUnknown of its own would pass the S_OK check above and fail here.
        EXPECT_TRUE(IsSameObject(answer.Get(), static_cast<IObjectWithSite*>(hook.Get())))
            << c.name;
    }
    const IID kOleCommandTarget{
        0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
    // Starts as a non-null pointer, so finding null afterwards proves that the refusal cleared the
    // output and did not merely leave it alone.
    void* none = &hook;
    EXPECT_EQ(hook->QueryInterface(kOleCommandTarget, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    std::uint32_t count = 0;
    // One is how IDispatch says that type information is available; zero would mean there is none.
    EXPECT_EQ(hook->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
}

TEST_F(HookTest, BandInfoIsTwentyTwoPixelsHighWithAChevronAndTheDefaultBackground) {
    ComPtr<HookC> hook(new HookC(timers));
    DESKBANDINFO info;
    // Asks for every field checked below in one call. The mask is also an output: the band clears
    // a bit in it to say that it does not supply that value.
    info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE |
                  DBIM_MODEFLAGS | DBIM_BKCOLOR;
    // A leftover title, so that the empty string expected below must have been written by the
    // band.
    info.wszTitle = u"old";
    ASSERT_EQ(hook->GetBandInfo(0, DBIF_VIEWMODE_NORMAL, &info), S_OK);
    EXPECT_EQ(info.ptMinSize.x, 80);
    EXPECT_EQ(info.ptMinSize.y, 22);
    // For a desk band, -1 as the maximum means no limit, so the band may grow as wide as the rebar
    // lets it while its height stays at 22.
    EXPECT_EQ(info.ptMaxSize.x, -1);
    EXPECT_EQ(info.ptMaxSize.y, 22);
    EXPECT_EQ(info.ptIntegral.x, 1);
    EXPECT_EQ(info.ptIntegral.y, 1);
    EXPECT_EQ(info.ptActual.x, 80);
    EXPECT_EQ(info.ptActual.y, 22);
    EXPECT_TRUE(info.wszTitle.empty());
    EXPECT_EQ(info.dwModeFlags, DBIMF_USECHEVRON);
    EXPECT_EQ(info.dwMask & DBIM_BKCOLOR, 0u) << "the default background is used";
    EXPECT_EQ(hook->GetBandInfo(0, 0, nullptr), E_INVALIDARG);
    // An event without its parameter block is refused. The plain sink in the last case answers
    // S_OK to the same kind of call, so this check belongs to the band itself.
    EXPECT_EQ(hook->Invoke(DISPID_DOWNLOADCOMPLETE, DISPATCH_METHOD, nullptr, nullptr),
              E_INVALIDARG);
}

// A site that answers only what it is given.
class PartialSite final : public ComObject<IOleWindow, IServiceProvider, IInputObjectSite> {
  public:
    // The two flags choose which interfaces QueryInterface admits to. GetWindow and QueryService
    // are there in any case, but a caller that asks properly never gets to them when the flag is
    // off.
    PartialSite(HWND window, bool offersWindow, bool offersServices)
        : m_window(window), m_offersWindow(offersWindow), m_offersServices(offersServices) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        // A flag that is false stops its Offer from being tried, so that interface falls through
        // to E_NOINTERFACE. IUnknown is answered through IInputObjectSite, the one interface
        // offered whatever the flags say, so the site has an identity in all three cases.
        if ((m_offersWindow && Offer<IOleWindow>(iid, this, object)) ||
            (m_offersServices && Offer<IServiceProvider>(iid, this, object)) ||
            Offer<IInputObjectSite>(iid, this, object) ||
            (iid == IID_IUnknown && Offer<IInputObjectSite>(IID_IInputObjectSite, this, object)))
            return S_OK;
        return E_NOINTERFACE;
    }
    HRESULT GetWindow(HWND* window) override {
        *window = m_window;
        return S_OK;
    }
    HRESULT ContextSensitiveHelp(bool) override { return E_NOTIMPL; }
    HRESULT QueryService(REFIID, REFIID, void** object) override {
        *object = nullptr;
        // Separates two of the refusals: a site with IServiceProvider gets this far and finds no
        // browser, while a site without it already fails at QueryInterface.
        return E_NOINTERFACE;
    }
    HRESULT OnFocusChangeIS(IUnknown*, bool) override { return S_OK; }

  private:
    HWND m_window;
    bool m_offersWindow;
    bool m_offersServices;
};

TEST_F(HookTest, SitesWithoutWindowOrBrowserAreRefused) {
    struct {
        const char* name;
        bool window;
        bool services;
    } const kCases[] = {
        {"no window", false, true},
        {"no browser service", true, true},
        {"no service provider", true, false},
    };
    for (const auto& c : kCases) {
        ComPtr<HookC> hook(new HookC(timers));
        ComPtr<PartialSite> partial(
            new PartialSite(HandleFromWidget(window.rebar), c.window, c.services));
        // The cast picks one of the site's three interfaces, because a direct conversion to
        // IUnknown would be ambiguous. It bypasses QueryInterface, so it works even for the site
        // that hides IOleWindow.
        EXPECT_EQ(hook->SetSite(static_cast<IOleWindow*>(partial.Get())), E_FAIL) << c.name;
        // A real handle to begin with, so the null expected after GetWindow shows that the band
        // wrote it. Other cases below start their handles the same way.
        HWND band = HandleFromWidget(window.frame.get());
        EXPECT_EQ(hook->GetWindow(&band), S_OK) << c.name;
        EXPECT_EQ(band, nullptr) << c.name << ": the band shows nothing";
        hook->SetSite(nullptr);
    }
}

// Follows the parent chain: the toolbar is a child of the hidden reflection window, which is a
// child of the rebar. Later checks rely on this, since a toolbar that is to be painted must first
// be moved out of the hidden parent.
TEST_F(HookTest, SitedBandBuildsItsToolbarInTheReflectionWindow) {
    HookC* hook = SitedHook();
    HWND toolbarWindow = nullptr;
    ASSERT_EQ(hook->GetWindow(&toolbarWindow), S_OK);
    ASSERT_NE(toolbarWindow, nullptr);
    QWidget* reflection = hook->reflectionWindow();
    ASSERT_NE(reflection, nullptr);
    EXPECT_EQ(GetWindowClassName(reflection), kReflectionWindowName);
    EXPECT_EQ(GetWindowId(reflection), kReflectionWindowId);
    EXPECT_FALSE(reflection->isVisible());
    EXPECT_EQ(reflection->parentWidget(), window.rebar);
    EXPECT_EQ(WidgetFromHandle(toolbarWindow)->parentWidget(), reflection);
    EXPECT_EQ(hook->frameWindow(), HandleFromWidget(window.frame.get()));
    EXPECT_EQ(hook->context().frameWindow(), hook->frameWindow());
    EXPECT_TRUE(hook->isAdvised());

    // The product's commands in the order they were registered, then the framework's own.
    EXPECT_EQ(hook->context().builtInCommands().GetCommandNames(),
              (std::vector<std::string>{
                  "Lumexo.ProxyMgr", "Lumexo.Home", "Lumexo.About", "Lumexo.Help", "Lumexo.Harvest",
                  "Lumexo.EditTypedUrls", "Lumexo.EditVisitedUrls", "Lumexo.EditCache",
                  "Lumexo.EditCookie", "Lumexo.CookiePreview", "Lumexo.SelectProxy",
                  "Lumexo.SecurityLevel", "Lumexo.ComboBrowser", "Lumexo.ViewMode",
                  "Lumexo.EditAutoFill", "ToolBand.ToolbarLayout", "ToolBand.Nop"}));
    EXPECT_EQ(features->setUps, 1);
    // Every element of the built-in layout but the unregistered Uninstall item.
    const std::u16string dump = Dump(*hook);
    // Counts line ends, so the number stands for lines of the dump. The dump is printed on failure
    // because the count alone would not tell which line is extra or absent.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), u'\n'), 27) << U8(dump);
    EXPECT_NE(dump.find(u"  button | ToolBand.ToolbarLayout | Customize... |"),
              std::u16string::npos)
        << U8(dump);
    EXPECT_EQ(dump.find(u"Uninstall"), std::u16string::npos);
    EXPECT_NE(dump.find(u"read-only | Lumexo.CookiePreview |"), std::u16string::npos);
}

TEST_F(HookTest, WithoutTheModulesFolderTheBandIsSitedWithoutAToolbar) {
    // Replaces the path recorded in SetUp and must come before SitedHook, since siting is when the
    // layout is looked for. Siting still succeeds; the loss of the toolbar is no reason to refuse
    // the site.
    RecordModulePath(u"");
    HookC* hook = SitedHook();
    HWND toolbarWindow = HandleFromWidget(window.frame.get());
    EXPECT_EQ(hook->GetWindow(&toolbarWindow), S_OK);
    EXPECT_EQ(toolbarWindow, nullptr);
    EXPECT_TRUE(hook->isAdvised()) << "events still flow";
}

TEST_F(HookTest, FirstNavigationOfTheFirstBandShowsItOnItsOwnRowOnce) {
    HookC* first = SitedHook();
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    // One entry, holding the band's class and a true flag: the browser was asked to show the bar.
    // The same navigation is then repeated to prove that the request is not.
    ASSERT_EQ(host.shownBars.size(), 1u);
    EXPECT_EQ(host.shownBars[0].first, CLSID_IEHook);
    EXPECT_TRUE(host.shownBars[0].second);
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    EXPECT_EQ(host.shownBars.size(), 1u) << "only the first NavigateComplete2";
    const LayoutStorage storage = first->context().GetLayoutStorage();
    // The mark is kept in the registry beside the layout settings and not in the band. That is
    // what lets another band, made later for another browser, know that the first run is over.
    EXPECT_EQ(ReadRegistryString(storage.root, storage.subKey, u"FirstRun"), u"No");

    // A second window's band: FirstRun is written already.
    host::test::RecordingHost secondHost;
    // The host is declared before the browser that holds its address, so it is destroyed after it.
    // Both bands share the frame's rebar; what differs is the browser behind the site.
    ComPtr<host::BrowserC> second = host::BrowserC::CreateTopLevel(services, &secondHost);
    ComPtr<HookC> hook(new HookC(timers));
    auto secondSite = MakeSite(second.Get());
    ASSERT_EQ(hook->SetSite(static_cast<IOleWindow*>(secondSite.Get())), S_OK);
    hooks.push_back(hook);
    ASSERT_TRUE(SUCCEEDED(second->Navigate(DataUrl("page.htm"))));
    // Waits on both conditions, because a browser that has not yet begun to load may also say that
    // it is not busy. The limit of ten seconds turns a hang into a failure.
    ASSERT_TRUE(
        PumpMessagesUntil([&] { return second->GetDocument() != nullptr && !second->IsBusy(); },
                          std::chrono::seconds(10)));
    EXPECT_TRUE(secondHost.shownBars.empty());
    HWND a = nullptr;
    HWND b = nullptr;
    first->GetWindow(&a);
    hook->GetWindow(&b);
    EXPECT_NE(a, b) << "each window has its own toolbar";
    second->Close();
}

TEST_F(HookTest, EventUrlsOfTheProxiesPageAreCancelledAndOtherNavigationsProceed) {
    HookC* hook = SitedHook();
    const std::u16string page = u"res://" + ModulePath() + u"/proxies.htm";
    struct {
        const char* name;
        std::u16string url;
        bool cancelled;
    } const kCases[] = {
        {"ordinary page", DataUrl("page.htm"), false},
        {"event of the proxies page", page + u"/OnTest", true},
        {"res page that is no event", u"res://" + ModulePath() + u"/about.htm", false},
    };
    for (const auto& c : kCases) {
        // Emptied for each case, so that an event left from the previous URL cannot satisfy or
        // spoil the check below.
        recorder->events.clear();
        const int ticksBefore = features->ticks;
        ASSERT_TRUE(SUCCEEDED(browser->Navigate(c.url))) << c.name;
        // Waits for the browser to be idle and not for a completed page, because a cancelled
        // navigation never completes.
        EXPECT_TRUE(PumpMessagesUntil([&] { return !browser->IsBusy(); }, std::chrono::seconds(10)))
            << c.name;
        EXPECT_EQ(Saw("NavigateComplete2 top " + U8(c.url)), !c.cancelled) << c.name;
        // Nothing here advances the manual timers, so a tick must come straight from the handling
        // of the URL. For "/proxies.htm/OnTest" the difference is 1; for the ordinary page and
        // about.htm it is 0.
        EXPECT_EQ(features->ticks - ticksBefore, c.cancelled ? 1 : 0)
            << c.name << ": a consumed event ticks the proxy manager at once";
    }
    EXPECT_TRUE(hook->context().isNavigationCompleted());
}

TEST_F(HookTest, LeavingTheProxiesPageCommitsItAndStopsTheTickTimer) {
    HookC* hook = SitedHook();
    ContextC& context = hook->context();
    ASSERT_EQ(hook->Click("Lumexo.ProxyMgr", u""), S_OK);
    EXPECT_EQ(features->pagesShown, 1);
    EXPECT_TRUE(context.IsTickTimerRunning());
    // Two ticks in 2000 units of manual time, so the timer fires once per 1000. The same advance
    // after leaving the page must add nothing.
    timers.Advance(2000);
    EXPECT_EQ(features->ticks, 2);

    const std::u16string url = u"res://" + ModulePath() + u"/proxies.htm";
    // Called directly because the recording ShowPage navigates nowhere. This step is what marks
    // the page as shown; the click alone only started the timer and asked for the page.
    bool cancelled = context.OnBeforeNavigate(&url);
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(context.isPageShown());
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    EXPECT_FALSE(context.isPageShown());
    // The commit belongs to leaving: the count goes to 1 when an ordinary page follows the proxies
    // page. The stopped timer below is the other half of the same step.
    EXPECT_EQ(features->commits, 1);
    EXPECT_FALSE(context.IsTickTimerRunning());
    timers.Advance(2000);
    EXPECT_EQ(features->ticks, 2);
}

TEST_F(HookTest, TheContextWatchesTheProxyListAndSavesItWhenItChanges) {
    HookC* hook = SitedHook();
    ContextC& context = hook->context();
    EXPECT_EQ(features->watcher, static_cast<ProxyWatcherI*>(&context));
    // Taken as a baseline, so the case does not depend on commits made while the band was being
    // sited. A changed list adds one; a change of the current proxy adds none.
    const int commits = features->commits;
    context.OnListChanged();
    EXPECT_EQ(features->commits, commits + 1);
    context.OnCurrentProxyChanged();
    EXPECT_EQ(features->commits, commits + 1);
}

TEST_F(HookTest, DocumentsRefreshPageDetailsAndTheCookiePreview) {
    HookC* hook = SitedHook();
    features->cookies = u"a=1; b=2";
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    // A lower bound, since one navigation may raise more than one event that leads to a refresh.
    EXPECT_GE(features->pageDetailRefreshes, 1);
    EXPECT_EQ(hook->context().cookiePreviewCommand()->GetText(), u"a=1; b=2");
    // A navigation clears the preview before the new page says anything.
    features->cookies.reset();
    const std::u16string next = DataUrl("page.htm");
    // Called directly so that no document follows. The label checked next can then come only from
    // the step before navigation and not from a page that has no cookies.
    EXPECT_FALSE(hook->context().OnBeforeNavigate(&next)) << "a page is not cancelled";
    EXPECT_EQ(hook->context().cookiePreviewCommand()->GetText(), u"Cookie:");
}

TEST_F(HookTest, AnActiveTabRefreshesTheSecurityLevelButton) {
    HookC* hook = SitedHook();
    SecurityLevelCmdC* command = hook->context().securityLevelCommand();
    ASSERT_NE(command, nullptr);
    const int afterRegistration = command->refreshCount();
    EXPECT_EQ(afterRegistration, 1) << "refreshed once after registration";
    // Losing activity is tried first and must leave the count alone, which shows that the refresh
    // belongs to becoming active and not to any change of state.
    browser->RaiseWindowState(host::WindowActivity::kInactive);
    EXPECT_EQ(command->refreshCount(), afterRegistration);
    features->level = 2;
    browser->RaiseWindowState(host::WindowActivity::kActive);
    EXPECT_EQ(command->refreshCount(), afterRegistration + 1);
    // The image is the first level image plus the level, here plus 2. The record was changed
    // without telling the command, so the new image proves that the refresh asked for the level
    // anew.
    EXPECT_EQ(command->GetImageId(), kFirstSecurityLevelImage + 2);
    // The refresh also writes the level it found to the registry, which keeps the stored value in
    // step with a level changed elsewhere.
    EXPECT_EQ(ReadRegistryDword(hook->context().productRoot(), kProductKey, kSecurityLevelValue),
              2u);
}

TEST_F(HookTest, AWatchedValueChangedElsewhereReloadsTheListAndRefreshesTheButton) {
    HookC* hook = SitedHook();
    SecurityLevelCmdC* command = hook->context().securityLevelCommand();
    ASSERT_NE(command, nullptr);
    struct {
        const char* name;
        HKEY root;
        std::u16string subKey;
        std::u16string value;
    } const kCases[] = {
        {"ProxyServer", HKEY_CURRENT_USER, std::u16string(kInternetSettingsKey), u"ProxyServer"},
        {"ProxyEnable", HKEY_CURRENT_USER, std::u16string(kInternetSettingsKey), u"ProxyEnable"},
        {"ProxyList", HKEY_CURRENT_USER, std::u16string(kProductKey), u"ProxyList"},
        {"SecurityLevel", HKEY_CURRENT_USER, std::u16string(kProductKey), u"SecurityLevel"},
    };
    DWORD data = 7;
    for (const auto& c : kCases) {
        const int reloads = record.reloads;
        const int refreshes = command->refreshCount();
        // Raised before each write, so the four cases write 8, 9, 10 and 11. Data that did not
        // differ would count as no change and the loop would wait in vain.
        ++data;
        ASSERT_TRUE(WriteRegistryDword(c.root, c.subKey, c.value, data, std::nullopt)) << c.name;
        // The watcher's thread marks the change; the dispatch timer of this thread hands it on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Two kinds of time are at work: the sleep gives the watcher's thread real time to notice
        // the write, and the advance fires this thread's manual timer that passes it on. Leaving
        // out either would keep the count still until the deadline.
        while (record.reloads == reloads && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            timers.Advance(1000);
        }
        // Exactly one more, so a single write must not be reported twice. The button is refreshed
        // for all four values and not just for SecurityLevel.
        EXPECT_EQ(record.reloads, reloads + 1) << c.name;
        EXPECT_EQ(command->refreshCount(), refreshes + 1) << c.name;
    }
    // A write of the same data is no change.
    const int reloads = record.reloads;
    // Reads the present data back, 9 if nothing has written it since the loop above, and writes
    // the same again. The second write touches the watched key under a name that is not watched.
    const DWORD enabled =
        ReadRegistryDword(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyEnable");
    ASSERT_TRUE(WriteRegistryDword(HKEY_CURRENT_USER, kInternetSettingsKey, u"ProxyEnable", enabled,
                                   std::nullopt));
    ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kInternetSettingsKey, u"Unrelated", u"x",
                                    std::nullopt));
    // There is no event to wait for when nothing should happen, so this gives a fixed span: 15
    // rounds, at least 300 ms of real time and 15,000 units of manual time.
    for (int tick = 0; tick < 15; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        timers.Advance(1000);
    }
    EXPECT_EQ(record.reloads, reloads);
}

TEST_F(HookTest, HomeAndHelpNavigateTheBrowser) {
    HookC* hook = SitedHook();
    // Cancelled by the recorder: nothing leaves this machine.
    recorder->cancelContaining = u"www.orvane.com";
    struct {
        const char* command;
        std::u16string_view url;
    } const kCases[] = {
        {"Lumexo.Home", kHomePageUrl},
        {"Lumexo.Help", kHelpUrl},
    };
    for (const auto& c : kCases) {
        recorder->events.clear();
        ASSERT_EQ(hook->Click(c.command, u""), S_OK) << c.command;
        // BeforeNavigate2 is raised before a navigation can be cancelled, so the request is on
        // record even though the page is never loaded.
        EXPECT_TRUE(Saw("BeforeNavigate2 top " + U8(c.url))) << c.command;
    }
    // Pins the tail of the address as well, since the loop above compares the constant only with
    // itself. Should the folder be absent, substr gets npos and throws, which also fails the case.
    EXPECT_EQ(std::u16string(kHelpUrl).substr(std::u16string(kHelpUrl).find(u"/lumexo12help")),
              u"/lumexo12help/help_toc.htm");
}

struct DialogCall {
    HWND parent = nullptr;
    std::u16string url;
    std::u16string options;
    int count = 0;
};
// Global because the dialog function is registered as a bare address and has no object to carry
// state. The case resets it before use.
DialogCall g_dialogCall;

HRESULT RecordDialog(HWND parent, const char16_t* url, const char16_t* options) {
    g_dialogCall.parent = parent;
    // Assigning to a string copies the text, so the record stays good after the caller's buffers
    // are gone.
    g_dialogCall.url = url;
    g_dialogCall.options = options;
    ++g_dialogCall.count;
    return S_OK;
}

TEST_F(HookTest, AboutShowsTheLowerCasedAboutPageInAModalDialogOverTheFrame) {
    HookC* hook = SitedHook();
    g_dialogCall = {};
    // Without the dialog library nothing happens.
    ASSERT_EQ(hook->Click("Lumexo.About", u""), S_OK);
    EXPECT_EQ(g_dialogCall.count, 0);
    // Registered after the first click, so the second click can succeed only if the library is
    // looked up at each click and an earlier failure is not remembered. TearDown removes the entry
    // again.
    RegisterBuiltinModule(BuiltinModule{std::u16string(kMshtmlModuleName),
                                        {{kShowHtmlDialogExport, ExportAddress(&RecordDialog)}}});
    ASSERT_EQ(hook->Click("Lumexo.About", u""), S_OK);
    ASSERT_EQ(g_dialogCall.count, 1);
    EXPECT_EQ(g_dialogCall.parent, HandleFromWidget(window.frame.get()));
    // The whole address is lower-cased, the module's path included, so the expected text is built
    // the same way and not from the page name alone.
    EXPECT_EQ(g_dialogCall.url, AsciiLower(u"res://" + ModulePath() + u"/about.htm"));
    EXPECT_EQ(g_dialogCall.options, u"dialogHeight:155px;dialogWidth:338px;status=no;help=off");
}

TEST_F(HookTest, TheToolbarTakesEditingKeysAndLeavesTheRestToTheBrowser) {
    HookC* hook = SitedHook();
    struct {
        const char* name;
        UINT message;
        WPARAM key;
        std::uint32_t modifiers;
        HRESULT expected;
    } const kCases[] = {
        {"Backspace", WM_KEYDOWN, VK_BACK, 0, S_OK},
        {"Enter", WM_KEYDOWN, VK_RETURN, 0, S_OK},
        {"End", WM_KEYDOWN, VK_END, 0, S_OK},
        {"Home", WM_KEYUP, VK_HOME, 0, S_OK},
        {"Left", WM_KEYDOWN, VK_LEFT, 0, S_OK},
        {"Up", WM_KEYDOWN, VK_UP, 0, S_OK},
        {"Right", WM_KEYDOWN, VK_RIGHT, 0, S_OK},
        {"Down", WM_KEYDOWN, VK_DOWN, 0, S_OK},
        {"Delete", WM_KEYDOWN, VK_DELETE, 0, S_OK},
        {"Ctrl+C", WM_KEYDOWN, 'C', MODIFIER_CONTROL, S_OK},
        {"Ctrl+V", WM_KEYDOWN, 'V', MODIFIER_CONTROL, S_OK},
        {"Ctrl+X", WM_KEYUP, 'X', MODIFIER_CONTROL, S_OK},
        {"F5", WM_KEYDOWN, VK_F5, 0, S_FALSE},
        {"Ctrl+D", WM_KEYDOWN, 'D', MODIFIER_CONTROL, S_FALSE},
        {"a letter", WM_KEYDOWN, 'A', 0, S_FALSE},
        {"Tab", WM_KEYDOWN, VK_TAB, 0, S_FALSE},
        {"not a key message", WM_CHAR, 'a', 0, S_OK},
    };
    for (const auto& c : kCases) {
        MSG message;
        message.message = c.message;
        message.wParam = c.key;
        message.modifiers = c.modifiers;
        EXPECT_EQ(hook->TranslateAcceleratorIO(&message), c.expected) << c.name;
    }
    EXPECT_EQ(hook->HasFocusIO(), S_FALSE);
}

TEST_F(HookTest, QuitTearsTheToolbarDownAndUnsitingLetsTheBrowserGo) {
    HookC* hook = SitedHook();
    // QPointer becomes null when its widget is destroyed, so the later checks can tell destruction
    // from hiding without touching a dead pointer.
    QPointer<QWidget> toolbar = hook->toolBand();
    QPointer<QWidget> reflection = hook->reflectionWindow();
    ASSERT_TRUE(toolbar);
    ContextC& context = hook->context();
    ASSERT_EQ(hook->Click("Lumexo.ProxyMgr", u""), S_OK);
    const std::u16string page = u"res://" + ModulePath() + u"/proxies.htm";
    EXPECT_FALSE(context.OnBeforeNavigate(&page)) << "the proxy page itself is shown";

    // The event carries no arguments but needs a parameter block, since a null one is refused. The
    // temporary lives until the end of this statement, long enough for the call.
    hook->Invoke(DISPID_ONQUIT, DISPATCH_METHOD, std::make_unique<DISPPARAMS>().get(), nullptr);
    EXPECT_FALSE(context.IsTickTimerRunning());
    EXPECT_EQ(features->commits, 1) << "the shown page is committed";
    EXPECT_EQ(features->watchStops, 1);
    // Quitting clears the context's pointer and empties the toolbar, but the widget itself stays
    // with the band until it is unsited. That is why the next lines can still ask the band for it.
    EXPECT_EQ(context.toolBand(), nullptr);
    std::vector<ControlC*> left;
    hook->toolBand()->GetControls()->GetAll(left);
    EXPECT_TRUE(left.empty());
    EXPECT_NE(context.builtInCommands().FindCommand("Lumexo.Home"), nullptr)
        << "the commands live with the context";

    // The second stage of the teardown: here the widgets are destroyed and the event subscription
    // ends. The context reference taken above remains usable because the fixture still holds the
    // band.
    EXPECT_EQ(hook->SetSite(nullptr), S_OK);
    EXPECT_FALSE(toolbar);
    EXPECT_FALSE(reflection);
    EXPECT_FALSE(hook->isAdvised());
    HWND none = HandleFromWidget(window.frame.get());
    EXPECT_EQ(hook->GetWindow(&none), S_OK);
    EXPECT_EQ(none, nullptr);
    // Read after unsiting, so the navigation that follows is the only thing that could raise it.
    const std::size_t before = features->pageDetailRefreshes;
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    EXPECT_EQ(static_cast<std::size_t>(features->pageDetailRefreshes), before)
        << "the band hears nothing once off its site";
}

TEST_F(HookTest, InProtectedModeTheLayoutIsStoredUnderTheBrowsersWritableKey) {
    // Set before the context is made, so the case holds whether the level is read on construction
    // or on demand. No band is needed: the storage place is the context's own decision.
    setenv(kEnvIntegrity, "low", 1);
    ContextC context(timers);
    const LayoutStorage storage = context.GetLayoutStorage();
    EXPECT_NE(storage.root, HKEY_CURRENT_USER);
    EXPECT_NE(U8(RegKeyPath(storage.root)).find("LowRegistry"), std::string::npos);
    EXPECT_EQ(storage.subKey, u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer");
    // Each doubled backslash is one character: 8 for Software, 1, 6 for the next part, 1 and 46
    // for the product's name make 62.
    EXPECT_EQ(storage.subKey.size(), 62u);
    EXPECT_EQ(storage.valueName, u"DisabledCommands");
    EXPECT_EQ(context.GetBandClsid(), "{5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40}");
    EXPECT_EQ(context.GetLayoutUrl(), u"res://" + ModulePath() + u"/ToolBandLayout.xml");
    // The variable belongs to the whole process, so this both covers the ordinary case and takes
    // the process out of low integrity before later cases run. A second context is made for the
    // new setting.
    setenv(kEnvIntegrity, "medium", 1);
    ContextC medium(timers);
    EXPECT_EQ(medium.GetLayoutStorage().root, HKEY_CURRENT_USER);
}

TEST_F(HookTest, ScreenshotOfTheToolbarWithItsLeadingMenuOpen) {
    HookC* hook = SitedHook();
    ToolBandC* toolBand = hook->toolBand();
    ASSERT_NE(toolBand, nullptr);
    window.frame->resize(900, 300);
    // The toolbar's own parent is hidden, and a child of a hidden widget is not painted. Moving it
    // into the rebar makes it part of what the frame's grab shows.
    toolBand->setParent(window.rebar);
    toolBand->setGeometry(0, 2, window.rebar->width(), ToolBandC::kButtonHeight);
    toolBand->show();
    PumpPendingMessages();
    std::vector<ControlC*> controls;
    toolBand->GetControls()->GetAll(controls);
    ASSERT_FALSE(controls.empty());
    bool shown = false;
    const std::string path = ShotPath(profile.path(), "band-menu-open.png");
    // Must be arranged before the notification is sent, because the menu is modal and OnNotify
    // does not return while it is open. The callback takes the picture and then closes the menu,
    // which lets the call below finish.
    automation::RunWhenModalShown([&](QWidget* popup) {
        // The popup is a window of its own: paint it over the frame where it stands.
        QPixmap shot = window.frame->grab();
        QPainter painter(&shot);
        painter.drawPixmap(window.frame->mapFromGlobal(popup->pos()), popup->grab());
        // Painting has to end before the pixmap is saved, as the painter is still active on it
        // until then.
        painter.end();
        shown = shot.save(QString::fromStdString(path));
        popup->close();
    });
    // Stands in for the message that a click on the arrow of the first button would send. The
    // control's id selects the button and the rectangle says where it lies.
    NMTOOLBAR drop;
    drop.hdr.code = TBN_DROPDOWN;
    drop.hdr.hwndFrom = toolBand->GetWindow();
    drop.iItem = controls[0]->GetId();
    drop.rcButton = QRect(0, 0, 40, 22);
    toolBand->OnNotify(drop.hdr);
    // Stays false if the menu never opened or the picture could not be written, so either failure
    // is caught here.
    EXPECT_TRUE(shown) << path;
}

TEST_F(HookTest, ScreenshotsOfTheSelectProxyComboDroppedAndOfEachSecurityLevel) {
    HookC* hook = SitedHook();
    ToolBandC* toolBand = hook->toolBand();
    ASSERT_NE(toolBand, nullptr);
    window.frame->resize(900, 300);
    toolBand->setParent(window.rebar);
    toolBand->setGeometry(0, 2, window.rebar->width(), ToolBandC::kButtonHeight);
    toolBand->show();
    CommandC* selectProxy = hook->context().selectProxyCommand();
    SecurityLevelCmdC* security = hook->context().securityLevelCommand();
    ASSERT_TRUE(selectProxy && security);
    for (const char16_t* item : {u"Proxy: (none)", u"Proxy: 127.0.0.1:3128   (12.5 KB/s)",
                                 u"Proxy: gate.lan:8080   (0.0 KB/s)"})
        selectProxy->InsertItem(item);
    // Positions count from zero, so 1 selects the second of the three entries.
    selectProxy->SetSelection(1);
    PumpPendingMessages();

    std::vector<ControlC*> controls;
    toolBand->GetControls()->GetAll(controls);
    QComboBox* combo = nullptr;
    for (ControlC* control : controls) {
        // The combo is found through the command it shows, so its place in the layout does not
        // matter. The cast gives null for a widget of another kind, which the check after the loop
        // catches.
        if (control->GetCommand() == selectProxy)
            combo = qobject_cast<QComboBox*>(control->GetWindow());
    }
    ASSERT_NE(combo, nullptr);
    // Unlike the menu above, the list does not block, so the picture can be taken in line once the
    // pending messages have brought it up.
    combo->showPopup();
    PumpPendingMessages();
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(popup && popup->isVisible());
    // The list is a window of its own: paint it over the frame where it stands.
    QPixmap shot = window.frame->grab();
    QPainter painter(&shot);
    painter.drawPixmap(window.frame->mapFromGlobal(popup->pos()), popup->grab());
    painter.end();
    const std::string dropped = ShotPath(profile.path(), "select-proxy-dropped.png");
    EXPECT_TRUE(shot.save(QString::fromStdString(dropped))) << dropped;
    combo->hidePopup();

    struct {
        int level;
        const char* shot;
    } const kLevels[] = {{0, "security-high.png"},
                         {1, "security-medium.png"},
                         {2, "security-low.png"},
                         {3, "security-custom.png"}};
    for (const auto& c : kLevels) {
        // Sets the level behind the command's back and then asks for a refresh, so the picture
        // follows from what was read and not from a choice made in the control.
        record.level = c.level;
        security->Refresh();
        EXPECT_EQ(security->GetImageId(), kFirstSecurityLevelImage + c.level) << c.shot;
        // Lets the toolbar handle the image change before it is grabbed; otherwise the picture
        // could still show the previous level.
        PumpPendingMessages();
        const std::string path = ShotPath(profile.path(), c.shot);
        EXPECT_TRUE(toolBand->grab().save(QString::fromStdString(path))) << path;
    }
}

// A sink that counts the events it is told.
class CountingSink final : public WebBrowserEventsC {
  public:
    // Counts whatever arrives without looking at the id, so the total depends on how many events
    // the browser raises. The case below therefore uses a lower bound and an unchanged count.
    HRESULT Invoke(DISPID, WORD, DISPPARAMS*, VARIANT*) override {
        ++events;
        return S_OK;
    }
    int events = 0;
};

TEST_F(HookTest, TheReusableSinkAdvisesOnTheBrowserAndUnadvises) {
    ComPtr<CountingSink> sink(new CountingSink);
    // A new object starts at zero and the ComPtr adds the single reference. One starting at 1
    // would read 2 here and never be freed.
    EXPECT_EQ(sink->ReferenceCount(), 1u) << "made with no reference of its own";
    EXPECT_FALSE(sink->Advise(nullptr));
    ComPtr<IConnectionPointContainer> container(browser.Get());
    ASSERT_TRUE(sink->Advise(container.Get()));
    EXPECT_TRUE(sink->IsAdvised());
    ComPtr<IUnknown> events;
    // The sink must answer for the events interface itself, since a connection point asks for it
    // when a sink is advised.
    EXPECT_EQ(sink->QueryInterface(DIID_DWebBrowserEvents2, events.PutVoid()), S_OK);
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    const int heard = sink->events;
    EXPECT_GE(heard, 3) << "BeforeNavigate2, NavigateComplete2, DocumentComplete at least";
    sink->Unadvise();
    EXPECT_FALSE(sink->IsAdvised());
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    // The same navigation that gave at least three events now adds none, so the connection is gone
    // and not just the flag.
    EXPECT_EQ(sink->events, heard);
    // The base sink does nothing with an event.
    ComPtr<WebBrowserEventsC> plain(new WebBrowserEventsC);
    // Null parameters are accepted here because the base never reads them. A class built on it
    // that does read them has to make its own check, as the band does.
    EXPECT_EQ(plain->Invoke(DISPID_ONQUIT, DISPATCH_METHOD, nullptr, nullptr), S_OK);
}

}  // namespace
}  // namespace lumexo::test
