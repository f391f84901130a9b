// Band hosting: the test band module found through the registry, created through its class
// factory, sited (window, browser service, focus notification), put into the rebar, shown,
// given the focus and keys, told the browser's events, and unloaded.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QWidget>
#include <cstdlib>
#include <fstream>

#include "host/engine/band_host.h"
#include "platform/ui/window.h"
#include "tests/host/band_registration.h"
#include "tests/host/browser_fixture.h"

namespace lumexo::host::test {
namespace {

// A rebar that records what the band host asks of it.
class RecordingRebar final : public RebarI {
  public:
    // Nothing here shows this widget, so tests must ask whether a child is visible relative to it,
    // not whether it is on screen.
    RecordingRebar() { m_widget.resize(600, 30); }
    HWND Window() override { return HandleFromWidget(&m_widget); }
    // Notes the handle and the minimum height and does not reparent the child, so a parent found
    // by a test was set outside this class.
    void AddBand(HWND child, const DESKBANDINFO& info) override {
        added.push_back(child);
        minHeight = info.ptMinSize.y;
    }
    void RemoveBand(HWND child) override { removed.push_back(child); }
    // Ignores which window is meant and keeps only the latest call, so it suits tests with a
    // single band.
    void ShowBand(HWND, bool show, bool ownRow) override {
        lastShow = show;
        lastOwnRow = ownRow;
    }
    QWidget* widget() { return &m_widget; }

    std::vector<HWND> added;
    std::vector<HWND> removed;
    int minHeight = 0;
    bool lastShow = false;
    bool lastOwnRow = false;

  private:
    QWidget m_widget;
};

// The band reports through a text file in the temporary profile, named to it by an environment
// variable. The variable must be set before a band is loaded, which is why SetUp does it and the
// tests create their BandHost afterwards.
class BandHostTest : public BrowserFixture {
  protected:
    void SetUp() override {
        BrowserFixture::SetUp();
        logPath = profile.path() + "/band.log";
        setenv(kTestBandLogVariable, logPath.c_str(), 1);
        // A failed fatal assertion in SetUp makes gtest skip the test body, so no test runs
        // against a half-registered band.
        ASSERT_TRUE(RegisterTestBand());
    }
    void TearDown() override {
        // The environment belongs to the whole process; left set, the variable would point later
        // tests at this test's log.
        unsetenv(kTestBandLogVariable);
        BrowserFixture::TearDown();
    }
    // Reads the whole file again on each call, so two calls can give different lists. A file that
    // does not exist yet gives an empty list.
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        std::ifstream file(logPath);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    std::string logPath;
    // Each test's BandHost is a local built on this member, so the rebar outlives it.
    RecordingRebar rebar;
};

TEST_F(BandHostTest, RegisteredBandsAreLoadedSitedAndShown) {
    BandHost bands(rebar, browser.Get());
    ASSERT_EQ(bands.LoadRegisteredBands(), 1);
    ASSERT_EQ(bands.Bands().size(), 1u);
    // A reference into the host's band list; its last use comes before UnloadAll.
    const auto& band = bands.Bands()[0];
    ASSERT_EQ(rebar.added.size(), 1u);
    EXPECT_EQ(rebar.added[0], band.window);
    EXPECT_EQ(rebar.minHeight, 24);
    QWidget* window = WidgetFromHandle(band.window);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), rebar.widget()) << "the band's window is the site's child";
    // isVisibleTo asks whether the window would show if the rebar did; isVisible would be false
    // under a parent that is not shown.
    EXPECT_TRUE(window->isVisibleTo(rebar.widget()));
    EXPECT_EQ(Log(), (std::vector<std::string>{"sited browser=yes", "show 1"}));

    // The band advised itself on the browser: it hears the window's events.
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    EXPECT_EQ(Log().back(), "DocumentComplete top " + U8(DataUrl("page.htm")));

    // S_FALSE is a success code, so SUCCEEDED could not tell this from a fresh load; the exact
    // value is compared.
    EXPECT_EQ(bands.LoadBand(band.clsid), S_FALSE) << "one band per CLSID";
    bands.UnloadAll();
    EXPECT_EQ(rebar.removed, rebar.added);
    // Kept in one variable because both iterators below must come from the same vector, and Log()
    // returns a new one each time.
    auto log = Log();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"show 0", "unsited"}));
    // Unsited, the band no longer hears the browser.
    const std::size_t before = Log().size();
    // Waiting for the page to complete gives a band that was still listening the chance to write
    // its line before the counts are compared.
    ASSERT_TRUE(NavigateAndWait(DataUrl("second.htm")));
    EXPECT_EQ(Log().size(), before);
}

TEST_F(BandHostTest, FocusAndKeysGoToTheBandAndBrowserKeysComeBack) {
    BandHost bands(rebar, browser.Get());
    ASSERT_EQ(bands.LoadRegisteredBands(), 1);
    std::vector<bool> focusChanges;
    bands.SetFocusObserver([&](bool focused) { focusChanges.push_back(focused); });
    // S_FALSE means the key was not taken and is left to the caller, S_OK that the band used it.
    EXPECT_EQ(bands.TranslateAccelerator(MSG{}), S_FALSE) << "no band has the focus";
    ASSERT_TRUE(bands.FocusBand(0));
    EXPECT_TRUE(bands.BandHasFocus());
    EXPECT_EQ(focusChanges, (std::vector<bool>{true}));

    auto* edit = WidgetFromHandle(bands.Bands()[0].window)
                     ->findChild<QLineEdit*>(QString::fromLatin1(kTestBandEditName));
    ASSERT_NE(edit, nullptr);
    for (char16_t c : std::u16string(u"ab")) {
        MSG key;
        key.message = WM_KEYDOWN;
        // Virtual key codes of letters are their upper-case ASCII values: for 'b', 98 - 97 + 65 =
        // 66, which is 'B'. The typed lower-case character travels separately in text.
        key.wParam = static_cast<WPARAM>(c - u'a' + 'A');
        key.text = std::u16string(1, c);
        EXPECT_EQ(bands.TranslateAccelerator(key), S_OK);
    }
    MSG back;
    back.message = WM_KEYDOWN;
    back.wParam = VK_BACK;
    EXPECT_EQ(bands.TranslateAccelerator(back), S_OK);
    // One check covers all three keys: "ab" had to arrive in order and the backspace had to remove
    // the "b".
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    MSG refresh;
    refresh.message = WM_KEYDOWN;
    refresh.wParam = VK_F5;
    // The band still has the focus here, so S_FALSE comes from the kind of key and not from a
    // missing focus.
    EXPECT_EQ(bands.TranslateAccelerator(refresh), S_FALSE) << "F5 is the browser's";
}

TEST_F(BandHostTest, ShowBandGivesTheBandARowOfItsOwnAndUnknownClassesFail) {
    BandHost bands(rebar, browser.Get());
    const CLSID clsid = *Guid::Parse(std::string_view(kTestBandClsid));
    // Not loaded yet: showing loads it.
    ASSERT_EQ(bands.ShowBand(clsid, true), S_OK);
    EXPECT_EQ(bands.Bands().size(), 1u);
    EXPECT_TRUE(rebar.lastShow);
    EXPECT_TRUE(rebar.lastOwnRow);
    ASSERT_EQ(bands.ShowBand(clsid, false), S_OK);
    EXPECT_FALSE(rebar.lastShow);
    EXPECT_EQ(Log().back(), "show 0");

    // A newly made GUID has no registry entry, so LoadBand fails at the lookup. ShowBand reports
    // the same unknown class as a bad argument instead.
    const CLSID unknown = Guid::Create();
    EXPECT_EQ(bands.LoadBand(unknown), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(bands.ShowBand(unknown, true), E_INVALIDARG);
    // Points the unknown CLSID at the real module. The lookup now succeeds and the failure moves
    // on to the module's class factory; the changed result also shows that the first failure was
    // not remembered.
    ASSERT_TRUE(SetStringValue(HKEY_CLASSES_ROOT,
                               u"CLSID\\" + unknown.ToString() + u"\\InprocServer32", u"",
                               U16(lumexo::test::BinDirectory() + "/TestBand.dll")));
    EXPECT_EQ(bands.LoadBand(unknown), CLASS_E_CLASSNOTAVAILABLE)
        << "the module does not make that class";
}

}  // namespace
}  // namespace lumexo::host::test
