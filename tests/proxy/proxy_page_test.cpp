// The proxies page: the markup of the list checked against golden files, and the page's proxy
// events dispatched into a live page (served from the resources folder) with the cells redrawn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "options/page_helpers.h"
#include "platform/base/format.h"
#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "platform/ui/automation.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "proxy/browser_proxy_settings.h"
#include "proxy/proxy_page_features.h"
#include "proxy/proxy_table.h"
#include "tests/options/options_test_util.h"
#include "tests/options/quiet_browser_host.h"
#include "tests/support/http_test_proxy.h"
#include "tests/support/http_test_server.h"
#include "toolband/engine/module_path.h"
#include "toolband/product/context.h"

namespace lumexo::test {
namespace {

using host::BrowserC;
using host::BrowserServices;

// Compares with tests/proxy/golden/<name>; LUMEXO_UPDATE_GOLDEN=1 rewrites the file instead.
void ExpectGolden(const std::string& name, const std::u16string& markup) {
    const std::string path = std::string(LUMEXO_GOLDEN_DIR) + "/" + name;
    // The golden files end with a newline the markup itself does not have. Binary mode on both
    // sides keeps line ends from being translated, so the comparison is byte for byte.
    const std::string actual = Utf16ToUtf8(markup) + "\n";
    // In update mode the file is written and the test passes without a comparison, so the new
    // files need to be looked at before they are kept.
    if (std::getenv("LUMEXO_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "missing golden file " << path;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str()) << name;
}

// Tries the condition first and then every 20 ms, giving up after 30 seconds. It does not pump
// messages or drive anything itself: a condition that needs work done, such as a tick or an abort,
// does that work in the callback.
bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class ProxyTableTest : public ProfileTest {};

// The list is not empty for the manager, as it still holds a removed entry. The table must skip
// that entry and leave no row for it.
TEST_F(ProxyTableTest, AnEmptyListIsTheHeaderRowAlone) {
    ProxyManagerC manager;
    manager.AddProxy(u"removed:1", 0)->SetRemoval(kRemoved);
    ExpectGolden("empty_list.html", RenderProxyTable(manager));
}

TEST_F(ProxyTableTest, RowsShowEachStateTheActiveProxyAndEscapedAddresses) {
    // The server and the proxy are declared before the manager and so outlive it, including a test
    // that is still running when the function ends early.
    HttpTestServer server;
    server.Route("/page.htm", {.body = "page"});
    HttpTestProxy stalling;
    // The proxy sends its headers and then stalls, which holds the test in the running state long
    // enough to be rendered.
    stalling.stallAfterHeaders = true;

    ProxyManagerC manager;
    manager.AddProxy(u"untested.example:8080", 0);
    manager.AddProxy(u"10.0.0.1:3128", 12.25);
    manager.AddProxy(u"queued.example:80", 0)->SetState(kQueued);
    manager.AddProxy(u"failed.example:80", 0)->SetState(kFailed);
    manager.AddProxy(u"gone.example:80", 1.0)->SetRemoval(kRemoved);
    ProxyC* running = manager.AddProxy(Utf8ToUtf16(stalling.HostText()), 0);
    manager.AddProxy(u"<b>caf\u00e9\u0101</b>:1", 0);
    ProxyC* active = manager.AddProxy(u"active.example:3128", 99.95);
    ASSERT_TRUE(ApplyBrowserProxyDirect(u"active.example:3128"));
    running->StartTest(Utf8ToUtf16(server.Url("/page.htm")), 30);

    std::u16string markup = RenderProxyTable(manager);
    // The running entry's port changes from run to run.
    const std::u16string address = running->GetAddress();
    // Replaces the first occurrence. If the row did not show the address, find would return npos
    // and replace would throw, so a missing row cannot slip through to the golden comparison.
    markup.replace(markup.find(address), address.size(), u"RUNNING:PORT");
    ExpectGolden("rows.html", markup);
    EXPECT_EQ(manager.CurrentEntry(), active);

    // The abort is requested again on each round until the entry has left the running state,
    // because the test need not have ended when AbortTest returns.
    ASSERT_TRUE(WaitFor([&] {
        running->AbortTest();
        return running->GetState() != kRunning;
    }));
    // An aborted test is shown like a failed one, without a number.
    EXPECT_EQ(RenderSpeedCell(*running), u"<p class=proxy>N/A</p>");
}

// The address cell shows an address escaped and as the page's ANSI code page (Windows-1252)
// carries it: a character outside it reads "?", a surrogate pair one "?".
TEST_F(ProxyTableTest, AddressCellsEscapeMarkupAndPassTheAnsiCodePage) {
    const struct {
        const char* name;
        std::u16string address;
        std::u16string shown;
    } kCases[] = {
        {"plain", u"10.0.0.1:80", u"10.0.0.1:80"},
        {"markup characters", u"a&b<c>\"d'e:1", u"a&amp;b&lt;c&gt;&quot;d&apos;e:1"},
        {"Latin-1 and the euro sign", u"caf\u00e9\u20ac:1", u"caf\u00e9\u20ac:1"},
        {"outside the code page", u"\u0101\u4e2d:1", u"??:1"},
        {"surrogate pair", u"x\U0001F600y:1", u"x?y:1"},
        {"unpaired surrogate", std::u16string(u"x") + char16_t(0xD800) + u"y:1", u"x?y:1"},
        {"C1 control without a place in the code page", u"x\u0081:1", u"x?:1"},
        {"control character", u"x\ty:1", u"x\ty:1"},
        {"both passes", u"<\u00e9\u0101>:1", u"&lt;\u00e9?&gt;:1"},
    };
    constexpr std::u16string_view kCellStart = u"<td nowrap><p class=proxy>";
    for (const auto& c : kCases) {
        ProxyManagerC manager;
        manager.AddProxy(c.address, 0);
        const std::u16string markup = RenderProxyTable(manager);
        // With a single entry in the list the first cell of this form is its address cell. The end
        // can be searched for as text because a "<" in the address is escaped and cannot imitate
        // the closing tags.
        const size_t start = markup.find(kCellStart);
        ASSERT_NE(start, std::u16string::npos) << c.name;
        const size_t from = start + kCellStart.size();
        const size_t end = markup.find(u"</p></td>", from);
        ASSERT_NE(end, std::u16string::npos) << c.name;
        EXPECT_EQ(U8(markup.substr(from, end - from)), U8(c.shown)) << c.name;
    }
}

// Events go the way the page's buttons send them: a URL is built, cracked and handed to the
// features, which change the manager and redraw parts of the live page. The tests then check the
// manager, the page's inner HTML, the watcher's counts and the recorded message boxes.
class ProxyPageEventsTest : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        RecordModulePath(LUMEXO_RESOURCES_DIR);
        // Message boxes and queued answers are kept outside the fixture, so those of an earlier
        // test are dropped before this one counts its own.
        automation::Reset();
        browser = BrowserC::CreateTopLevel(services, &host);
        features.SetUp({.productRoot = HKEY_CURRENT_USER,
                        .productKey = std::u16string(kProductKey),
                        .watcher = &watcher});
        ASSERT_TRUE(features.ShowPage(browser.Get()));
        // Redrawing needs the elements of the finished page, so no test starts before the load is
        // complete; a page that does not load in 10 seconds fails here.
        ASSERT_TRUE(PumpMessagesUntil([&] { return browser->ReadyState() == READYSTATE_COMPLETE; },
                                      std::chrono::seconds(10)));
    }
    void TearDown() override {
        if (browser)
            browser->Close();
        RecordModulePath(u"");
    }
    // Returns whether the event was consumed, which says nothing about whether it changed the
    // list: a cancelled dialog and an unknown handle are consumed too.
    bool Event(std::u16string_view name) {
        const std::u16string url =
            MakeFileUrl(LUMEXO_RESOURCES_DIR, u"proxies.htm") + u"/" + std::u16string(name);
        return features.HandleEventUrl(browser.Get(), nullptr, CrackEventUrl(url));
    }
    // Like a missing field, a missing div gives a text of its own, so a wrong id does not look
    // like an empty cell.
    std::u16string Div(std::u16string_view id) {
        HtmlElement* div = FindDiv(browser.Get(), id);
        return div ? div->InnerHtml() : u"(missing)";
    }
    std::u16string ListText() { return Div(u"ProxyList"); }
    void SetField(std::u16string_view id, std::u16string_view text) {
        HtmlElement* field = FindTextInput(browser.Get(), id);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->SetValue(text));
    }
    ProxyManagerC& manager() { return *features.manager(); }

    // Stands in for the watcher that would save the list, so its count of list changes is the
    // number of saves. It is declared before the features, which keep its address and must be
    // destroyed first.
    struct Watcher final : ProxyWatcherI {
        void OnListChanged() override { ++changes; }
        void OnCurrentProxyChanged() override { ++currentChanges; }
        int changes = 0;
        int currentChanges = 0;
    } watcher;
    AddProxyAnswer nextAnswer;
    // The answers of the file dialog, one per question; none left: cancelled.
    std::vector<std::u16string> nextFiles;
    std::vector<ProxyFileAction> fileQuestions;
    BrowserServices services;
    QuietHost host;
    ComPtr<BrowserC> browser;
    // Both dialogs are callbacks into the fixture, so a test sets the answer before it sends the
    // event. This member comes last because the callbacks use the members above it.
    ProxyPageFeaturesC features{[this](HWND) { return nextAnswer; },
                                [this](HWND, ProxyFileAction action) {
                                    // The question is recorded before an answer is looked for, so
                                    // a cancelled dialog counts as well.
                                    fileQuestions.push_back(action);
                                    std::optional<std::u16string> answer;
                                    if (!nextFiles.empty()) {
                                        answer = nextFiles.front();
                                        nextFiles.erase(nextFiles.begin());
                                    }
                                    return answer;
                                }};
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The order expected below is that of merging line by line: keep.example stays in front because
// the file does not name it, b.example moves to the end and loses its 7.5, then come the new and
// the revived address. new.example is in the file twice but is counted once and keeps the place of
// its first mention, ahead of gone.example.
TEST_F(ProxyPageEventsTest, ImportMergesAsAddingDoesSavesOnceAndNamesTheBadLines) {
    ProxyC* measured = manager().AddProxy(u"b.example:80", 7.5);
    manager().AddProxy(u"keep.example:1", 0);
    ProxyC* removed = manager().AddProxy(u"gone.example:2", 0);
    removed->SetRemoval(kRemoved);
    EXPECT_TRUE(features.FillPageIfNeeded(browser.Get()));
    const std::filesystem::path file = Folder() / "list.txt";
    std::ofstream(file) << "# imported\n"
                           "b.example:80\n"
                           "new.example:3128\n"
                           "bad line\n"
                           "gone.example:2  # back again\n"
                           "new.example:3128\n"
                           "foo:99999\n";
    // The three entries added above and the removal already reached the watcher. From here on the
    // count covers the import alone.
    watcher.changes = 0;
    nextFiles = {Utf8ToUtf16(file.string())};
    // The answer has to be waiting before the event is sent, because the message box is shown
    // while the event is being handled.
    automation::QueueMessageBoxAnswer(IDOK);
    EXPECT_TRUE(Event(u"OnImport"));
    EXPECT_EQ(fileQuestions, (std::vector<ProxyFileAction>{ProxyFileAction::kImport}));
    EXPECT_EQ(watcher.changes, 1) << "one save for the whole import";

    // As adding does: a listed address is reset and moves to the end, a removed one revives.
    std::vector<std::u16string> live;
    for (int i = 0; i < manager().Count(); ++i) {
        if (manager().At(i)->IsLive())
            live.push_back(manager().At(i)->GetAddress());
    }
    EXPECT_EQ(live, (std::vector<std::u16string>{u"keep.example:1", u"b.example:80",
                                                 u"new.example:3128", u"gone.example:2"}));
    EXPECT_EQ(measured->GetState(), kUntested);
    const std::u16string list = ListText();
    EXPECT_NE(list.find(u"new.example:3128"), std::u16string::npos) << U8(list);
    EXPECT_NE(list.find(u"gone.example:2"), std::u16string::npos) << U8(list);

    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    const MessageBoxRecord& shown = automation::ShownMessageBoxes().back();
    EXPECT_EQ(shown.title, u"Import Proxies");
    EXPECT_EQ(shown.text,
              u"3 addresses imported; these lines were skipped:\n\n"
              u"Line 4: \"bad line\" is not a host:port address (there is no port).\n"
              u"Line 7: \"foo:99999\" is not a host:port address (the port is not between 1 "
              u"and 65535).");

    // A missing file, a file without addresses, and a cancelled dialog.
    const struct {
        const char* name;
        std::vector<std::u16string> files;
        const char16_t* message;  // null: none
    } kCases[] = {
        {"missing file", {FolderU16() + u"/missing.txt"}, u"Unable to access file."},
        {"only comments",
         {Utf8ToUtf16((Folder() / "empty.txt").string())},
         u"The file holds no host:port address."},
        {"cancelled", {}, nullptr},
    };
    std::ofstream(Folder() / "empty.txt") << "# nothing here\n\n";
    for (const auto& c : kCases) {
        // Forgets the boxes of the earlier steps, and an answer the cancelled case leaves unused,
        // so each count starts from zero.
        automation::Reset();
        watcher.changes = 0;
        nextFiles = c.files;
        automation::QueueMessageBoxAnswer(IDOK);
        EXPECT_TRUE(Event(u"OnImport")) << c.name;
        EXPECT_EQ(watcher.changes, 0) << c.name;
        if (c.message) {
            ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u) << c.name;
            EXPECT_EQ(automation::ShownMessageBoxes().back().text, c.message) << c.name;
        } else {
            EXPECT_TRUE(automation::ShownMessageBoxes().empty()) << c.name;
        }
    }
}

// The file holds one live address a line in list order, b before a, without speeds or removed
// entries. A new file is written without a question.
TEST_F(ProxyPageEventsTest, ExportWritesTheLiveAddressesAndAsksBeforeReplacingAFile) {
    manager().AddProxy(u"b.example:80", 7.5);
    manager().AddProxy(u"gone.example:2", 0)->SetRemoval(kRemoved);
    manager().AddProxy(u"a.example:8080", 0);
    EXPECT_TRUE(features.FillPageIfNeeded(browser.Get()));
    const std::filesystem::path file = Folder() / "out.txt";
    const std::filesystem::path other = Folder() / "other.txt";
    nextFiles = {Utf8ToUtf16(file.string())};
    EXPECT_TRUE(Event(u"OnExport"));
    EXPECT_EQ(ReadText(file), "b.example:80\na.example:8080\n");
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());

    // Declining to replace asks for another file; that one is written, the first kept.
    std::ofstream(file) << "old\n";
    manager().AddProxy(u"c.example:1", 0);
    // Two answers for one event: the existing file is declined, so the dialog is opened a second
    // time and takes the other path. Its content includes c.example, added after the first export.
    nextFiles = {Utf8ToUtf16(file.string()), Utf8ToUtf16(other.string())};
    automation::QueueMessageBoxAnswer(IDNO);
    EXPECT_TRUE(Event(u"OnExport"));
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(automation::ShownMessageBoxes().back().text,
              u"Do you want to replace the existing file?");
    EXPECT_EQ(ReadText(file), "old\n");
    EXPECT_EQ(ReadText(other), "b.example:80\na.example:8080\nc.example:1\n");

    // A file that cannot be written is reported; the user then cancels.
    automation::Reset();
    // One answer only. After the failure is reported the dialog opens again, finds no answer left
    // and is taken as cancelled, which ends the event.
    nextFiles = {FolderU16() + u"/no/such/folder/list.txt"};
    automation::QueueMessageBoxAnswer(IDOK);
    EXPECT_TRUE(Event(u"OnExport"));
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(automation::ShownMessageBoxes().back().text,
              u"The proxy list could not be written to the file.");
    // One question for the first export, two for the declined file and its replacement, and two
    // for the file that could not be written and the cancelled retry.
    EXPECT_EQ(fileQuestions.size(), 5u);
}

TEST_F(ProxyPageEventsTest, AddSortDeleteAndDeleteAllRedrawTheTable) {
    EXPECT_TRUE(features.FillPageIfNeeded(browser.Get()));
    // The steps build on each other. b.example was added first and so has handle 1, and it keeps
    // that handle when the sort moves it behind a.example; OnDelete1 must therefore remove b and
    // not the first row. The cancelled add looks for ">:<", the cell an empty host and port joined
    // by a colon would leave. The port "80x" is taken as typed, since the add does not check it.
    const struct {
        const char* name;
        std::u16string event;
        AddProxyAnswer answer;
        std::vector<std::u16string> listed;  // in order
        std::vector<std::u16string> absent;
    } kSteps[] = {
        {"add b", u"OnManualAdd", {u"b.example", u"80"}, {u"b.example:80"}, {}},
        {"add a",
         u"OnManualAdd",
         {u"a.example", u"8080"},
         {u"b.example:80", u"a.example:8080"},
         {}},
        {"cancelled add", u"OnManualAdd", {}, {u"b.example:80", u"a.example:8080"}, {u">:<"}},
        {"port kept as typed",
         u"OnManualAdd",
         {u"c.example", u"80x"},
         {u"b.example:80", u"a.example:8080", u"c.example:80x"},
         {}},
        {"sort by address",
         u"OnSortByAddress",
         {},
         {u"a.example:8080", u"b.example:80", u"c.example:80x"},
         {}},
        {"delete b (handle 1)",
         u"OnDelete1",
         {},
         {u"a.example:8080", u"c.example:80x"},
         {u"b.example"}},
        {"unknown handle", u"OnDelete77", {}, {u"a.example:8080", u"c.example:80x"}, {}},
        {"delete all", u"OnDeleteAll", {}, {}, {u"a.example", u"c.example"}},
    };
    // The changes add up to at least six: three adds, the sort, one deletion and the deletion of
    // the rest. The cancelled add and the unknown handle contribute none.
    for (const auto& step : kSteps) {
        nextAnswer = step.answer;
        EXPECT_TRUE(Event(step.event)) << step.name;
        const std::u16string list = ListText();
        size_t at = 0;
        for (const auto& address : step.listed) {
            // Searching on from the previous hit checks the order as well as the presence of the
            // addresses. After a miss the position stays, so the remaining addresses are still
            // looked for.
            const size_t found = list.find(address, at);
            EXPECT_NE(found, std::u16string::npos) << step.name << ": " << Utf16ToUtf8(address);
            at = found == std::u16string::npos ? at : found;
        }
        for (const auto& address : step.absent)
            EXPECT_EQ(list.find(address), std::u16string::npos) << step.name;
    }
    // Every change was told to the watcher, which saves the list.
    EXPECT_GE(watcher.changes, 6);
    // Closing the div's content with the table's end tag shows that the redraw replaced the old
    // table and left nothing behind it.
    EXPECT_TRUE(ListText().ends_with(u"</table>"));
}

TEST_F(ProxyPageEventsTest, FillingThePageLoadsTheStoredListWithoutSavingItBack) {
    // Two pairs and the closing empty string (the literal's own NUL is the last terminator).
    constexpr char16_t kStored[] =
        u"x.example:1\0"
        u"2.5\0"
        u"y.example:2\0"
        u"0.0\0";
    // The length is passed because the text has NULs inside and would otherwise end after the
    // first address. The four strings take 12, 4, 12 and 4 units, and the literal's own NUL makes
    // it 33, or 66 bytes in the registry.
    const std::u16string stored(kStored, std::size(kStored));
    HKEY key = kNullHKey;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_CURRENT_USER, kProductKey, REG_OPTION_NON_VOLATILE, KEY_WRITE, &key),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, u"ProxyList", REG_MULTI_SZ, stored.data(),
                            static_cast<DWORD>(stored.size() * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    watcher.changes = 0;
    EXPECT_TRUE(features.FillPageIfNeeded(browser.Get()));
    // Loading goes through the same adding code as the user's changes. With the watcher attached,
    // each change would write the list back while it is only half read.
    EXPECT_EQ(watcher.changes, 0) << "the watcher was detached while the list loaded";
    const std::u16string list = ListText();
    EXPECT_NE(list.find(u"x.example:1"), std::u16string::npos) << Utf16ToUtf8(list);
    EXPECT_NE(list.find(u">2.5<"), std::u16string::npos) << Utf16ToUtf8(list);
    EXPECT_NE(list.find(u"y.example:2"), std::u16string::npos);
    // Attached again afterwards.
    manager().AddProxy(u"z.example:3", 0);
    EXPECT_EQ(watcher.changes, 1);
}

TEST_F(ProxyPageEventsTest, TestingWithoutATestPageShowsTheMessageAndQueuesNothing) {
    features.manager()->AddProxy(u"a.example:80", 0);
    EXPECT_TRUE(features.FillPageIfNeeded(browser.Get()));
    // The check for a test page comes before anything is queued, for the whole list as for a
    // single entry, so the entry is still untested after both events.
    for (const char16_t* event : {u"OnTestAll", u"OnTest1"}) {
        automation::QueueMessageBoxAnswer(IDOK);
        EXPECT_TRUE(Event(event));
        ASSERT_FALSE(automation::ShownMessageBoxes().empty()) << U8(event);
        const MessageBoxRecord& shown = automation::ShownMessageBoxes().back();
        EXPECT_EQ(shown.text, u"Please specify a test page in the options section.");
        EXPECT_EQ(shown.title, u"Proxy Servers");
        // The type also carries bits for the icon and the default button; the mask leaves just the
        // set of buttons.
        EXPECT_EQ(shown.type & MB_TYPEMASK, MB_OK);
        EXPECT_EQ(manager().At(0)->GetState(), kUntested) << U8(event);
    }
}

TEST_F(ProxyPageEventsTest, TestAllReadsTheFieldsAndTheTickShowsRunningThenSpeeds) {
    HttpTestServer server;
    server.Route("/page.htm", {.generatedBodySize = 20000});
    HttpTestProxy good;
    HttpTestProxy altering;
    // This proxy answers in time but with a changed page. It must not get a speed and ends as N/A,
    // the same as the one that stalls.
    altering.alterBody = true;
    HttpTestProxy stalling;
    stalling.stallAfterHeaders = true;
    ProxyC* a = manager().AddProxy(Utf8ToUtf16(good.HostText()), 0);
    ProxyC* b = manager().AddProxy(Utf8ToUtf16(altering.HostText()), 0);
    ProxyC* c = manager().AddProxy(Utf8ToUtf16(stalling.HostText()), 0);
    EXPECT_TRUE(features.FillPageIfNeeded(browser.Get()));
    SetField(u"ProxyTestPage", Utf8ToUtf16(server.Url("/page.htm")));
    // Three seconds keep the stalling proxy's timeout well inside the 30 seconds of WaitFor. The
    // event takes the value from the page's field, with no separate commit, as the option read
    // below shows.
    SetField(u"ProxyTimeOut", u"3");

    EXPECT_TRUE(Event(u"OnTestAll"));
    EXPECT_EQ(features.options()->GetInt(u"ProxyTimeOut"), 3);
    features.Tick(browser.Get());
    // A tick is what brings states into the page. While a test runs, its cell shows the picture
    // and an abort link that carries the entry's handle.
    const std::u16string runningCell = Div(SpeedCellId(*a));
    EXPECT_NE(runningCell.find(u"running.gif"), std::u16string::npos);
    EXPECT_NE(runningCell.find(Format(u"OnAbort%d", a->Handle())), std::u16string::npos);
    EXPECT_EQ(c->GetState(), kQueued) << "two at a time";

    // Each round ticks so that the third test can start once one of the first two has ended. The
    // comparison depends on the order of the states: kQueued and kRunning must stay below
    // kMeasured, and kFailed must not.
    ASSERT_TRUE(WaitFor([&] {
        features.Tick(browser.Get());
        return a->GetState() >= kMeasured && b->GetState() >= kMeasured &&
               c->GetState() >= kMeasured;
    }));
    // The last test may have ended after the tick of the final round and before its state was
    // read, so one more tick makes sure its result is drawn.
    features.Tick(browser.Get());
    EXPECT_EQ(a->GetState(), kMeasured);
    // The page gives its inner HTML back with quoted attributes.
    EXPECT_EQ(Div(SpeedCellId(*a)), Format(u"<p class=\"proxy\">%.1lf</p>", a->GetSpeed()));
    EXPECT_EQ(Div(SpeedCellId(*b)), u"<p class=\"proxy\">N/A</p>");
    EXPECT_EQ(Div(SpeedCellId(*c)), u"<p class=\"proxy\">N/A</p>");

    // Sorting by speed puts the measured entry first.
    EXPECT_TRUE(Event(u"OnSortBySpeed"));
    // The two failed entries count as 0, so the one measured speed sorts in front of them.
    EXPECT_EQ(manager().At(0), a);
}

TEST_F(ProxyPageEventsTest, EnablingMovesTheCheckMarkAndDisablingClearsIt) {
    ProxyC* a = manager().AddProxy(u"127.0.0.1:3001", 0);
    ProxyC* b = manager().AddProxy(u"127.0.0.1:3002", 0);
    EXPECT_TRUE(features.FillPageIfNeeded(browser.Get()));
    // Reads the cell from the live page on each call, so it shows what was redrawn and not what
    // the manager knows.
    const auto checked = [&](ProxyC* entry) {
        return Div(EnableCellId(*entry)).find(u"checked") != std::u16string::npos;
    };

    EXPECT_TRUE(Event(Format(u"OnEnableProxy%d", a->Handle())));
    EXPECT_TRUE(a->IsCurrent());
    EXPECT_TRUE(checked(a));
    EXPECT_EQ(manager().CurrentEntry(), a);

    EXPECT_TRUE(Event(Format(u"OnEnableProxy%d", b->Handle())));
    EXPECT_TRUE(checked(b));
    // The cell of the entry that lost the proxy has to be redrawn as well, not just that of the
    // entry that was clicked.
    EXPECT_FALSE(checked(a)) << "the mark moved";
    // The box of the active proxy carries the id for disabling, so the next click sends the
    // opposite event.
    EXPECT_NE(Div(EnableCellId(*b)).find(Format(u"id=\"DisableProxy%d\"", b->Handle())),
              std::u16string::npos);

    EXPECT_TRUE(Event(Format(u"OnDisableProxy%d", b->Handle())));
    EXPECT_FALSE(b->IsCurrent());
    EXPECT_FALSE(checked(b));
    EXPECT_EQ(manager().CurrentEntry(), nullptr);
    // Enabling a, enabling b and disabling b. Moving the mark from a to b is one change, not one
    // for each of the two entries.
    EXPECT_EQ(watcher.currentChanges, 3);
}

}  // namespace
}  // namespace lumexo::test
