// The browser engine on pages of this machine: the events and their order, cancelling,
// going back, res: and file: URLs, frames, history, scripts, error pages, window state and
// quitting.
#include <gtest/gtest.h>

#include "platform/com/class_factory.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/urlmon/url_history.h"
#include "tests/host/browser_fixture.h"
#include "tests/host/test_band/test_band.h"

namespace lumexo::host::test {
namespace {

using Events = std::vector<std::string>;

std::string U(std::u16string_view text) {
    return U8(text);
}

class BrowserTest : public BrowserFixture {};

TEST_F(BrowserTest, ATopLevelPageRaisesItsEventsInOrder) {
    const std::u16string url = DataUrl("page.htm");
    // Calls Navigate directly because NavigateAndWait would pump past the state checked next.
    ASSERT_EQ(browser->Navigate(url), S_OK);
    // BeforeNavigate2 comes before Navigate2 returns; the rest later.
    EXPECT_EQ(recorder->events, (Events{"BeforeNavigate2 top " + U(url)}));
    READYSTATE state;
    // No message has been pumped yet, so the load cannot have finished.
    EXPECT_TRUE(SUCCEEDED(browser->get_ReadyState(&state)));
    EXPECT_EQ(state, READYSTATE_LOADING);
    ASSERT_TRUE(WaitForTopComplete());
    EXPECT_EQ(recorder->events,
              (Events{"BeforeNavigate2 top " + U(url), "NavigateComplete2 top " + U(url),
                      "DownloadComplete", "DocumentComplete top " + U(url)}));
    EXPECT_TRUE(SUCCEEDED(browser->get_ReadyState(&state)));
    EXPECT_EQ(state, READYSTATE_COMPLETE);
    std::u16string location;
    EXPECT_TRUE(SUCCEEDED(browser->get_LocationURL(&location)));
    EXPECT_EQ(location, url);
    HtmlDocument* document = nullptr;
    ASSERT_EQ(browser->get_Document(&document), S_OK);
    EXPECT_EQ(document->Url(), url);
    EXPECT_NE(document->Text().find(u"A plain page"), std::u16string::npos);
    // The title reached the window through OnTitleChanged, not through an event.
    EXPECT_EQ(host.title, u"Plain page");
}

TEST_F(BrowserTest, FramesLoadAsChildBrowsersAndCompleteBeforeTheirPage) {
    const std::u16string url = DataUrl("frames.htm");
    const std::string a = U(DataUrl("frame_a.htm"));
    const std::string b = U(DataUrl("frame_b.htm"));
    ASSERT_TRUE(NavigateAndWait(url));
    // The sink is advised only on the top browser, yet it hears the frames as well, each naming
    // its own browser as the source. Both frames start before either completes, and the page's
    // DownloadComplete and DocumentComplete wait for the last of them.
    EXPECT_EQ(recorder->events,
              (Events{"BeforeNavigate2 top " + U(url), "NavigateComplete2 top " + U(url),
                      "BeforeNavigate2 frame " + a, "BeforeNavigate2 frame " + b,
                      "NavigateComplete2 frame " + a, "DocumentComplete frame " + a,
                      "NavigateComplete2 frame " + b, "DocumentComplete frame " + b,
                      "DownloadComplete", "DocumentComplete top " + U(url)}));

    // The page enumerates its frames; each is a browser with its own page.
    HtmlDocument* document = browser->GetDocument();
    ASSERT_EQ(document->FrameHosts().size(), 2u);
    // The document lists its frames through another interface, so the cast is checked before use.
    auto* left = dynamic_cast<IWebBrowser2*>(document->FrameHosts()[0]);
    ASSERT_NE(left, nullptr);
    std::u16string location;
    ASSERT_EQ(left->get_LocationURL(&location), S_OK);
    EXPECT_EQ(U(location), a);
    HtmlDocument* leftDocument = nullptr;
    ASSERT_EQ(left->get_Document(&leftDocument), S_OK);
    // The element is looked up in the frame's own document, which shows that the frame did not get
    // its parent's.
    EXPECT_NE(leftDocument->GetElementById(u"a"), nullptr);
}

TEST_F(BrowserTest, ACancelledNavigationChangesNothing) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    recorder->events.clear();
    recorder->cancelContaining = u"second";
    const std::u16string second = DataUrl("second.htm");
    // Cancelling is not an error: the call still returns S_OK, and only the events and the
    // unchanged location show what happened.
    ASSERT_EQ(browser->Navigate(second), S_OK);
    // There is no completion to wait for. The fixed time lets a navigation that wrongly went on
    // raise its later events before the list is compared.
    PumpMessagesFor(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder->events, (Events{"BeforeNavigate2 top " + U(second)}));
    EXPECT_EQ(browser->LocationUrl(), DataUrl("page.htm"));
    EXPECT_FALSE(browser->IsBusy());
}

TEST_F(BrowserTest, ACancelledFrameStaysEmptyAndThePageCompletes) {
    // The page's file name has "cancel" followed by a dot, so it does not match this pattern and
    // only a frame is stopped.
    recorder->cancelContaining = u"cancel-me";
    // Success here is itself a check: a page that went on waiting for its cancelled frame would
    // run into the timeout.
    ASSERT_TRUE(NavigateAndWait(DataUrl("frames_cancel.htm")));
    HtmlDocument* document = browser->GetDocument();
    ASSERT_EQ(document->FrameHosts().size(), 2u);
    EXPECT_NE(document->FrameHosts()[0]->GetDocument(), nullptr);
    // The cancelled frame keeps its place in the list but has no document, so code that walks the
    // frames must expect null.
    EXPECT_EQ(document->FrameHosts()[1]->GetDocument(), nullptr);
}

TEST_F(BrowserTest, GoBackReturnsToThePreviousPageThroughBeforeNavigate2) {
    EXPECT_EQ(browser->GoBack(), E_FAIL) << "no page before the first";
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    ASSERT_TRUE(NavigateAndWait(DataUrl("second.htm")));
    EXPECT_TRUE(browser->CanGoBack());
    recorder->events.clear();
    // With the history at page.htm, second.htm, this steps back to the first entry, after which
    // CanGoBack is false again.
    ASSERT_EQ(browser->GoBack(), S_OK);
    ASSERT_TRUE(WaitForTopComplete());
    // Going back is announced like any other navigation, so a sink could cancel it too.
    EXPECT_EQ(recorder->events.front(), "BeforeNavigate2 top " + U(DataUrl("page.htm")));
    EXPECT_EQ(browser->LocationUrl(), DataUrl("page.htm"));
    EXPECT_FALSE(browser->CanGoBack());
}

TEST_F(BrowserTest, NoHistoryNavigationsReplaceTheCurrentPage) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    VARIANT url = VARIANT::String(DataUrl("second.htm"));
    // With this flag second.htm takes the place of page.htm, leaving one entry and nothing to go
    // back to. Without it, the same two pages leave CanGoBack true, as the test before shows.
    VARIANT flags = VARIANT::Int(navNoHistory);
    ASSERT_EQ(browser->Navigate2(&url, &flags, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(WaitForTopComplete());
    EXPECT_FALSE(browser->CanGoBack());
    // A number is refused as a URL rather than turned into the text "3".
    VARIANT notText = VARIANT::Int(3);
    EXPECT_EQ(browser->Navigate2(&notText, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST_F(BrowserTest, ResUrlsServeModuleResourcesAndRelativeNavigationsStayBelowThePage) {
    // The product lower-cases the URLs it builds: the module's file is found without case.
    const std::u16string module = AsciiLower(U16(lumexo::test::BinDirectory() + "/TestBand.dll"));
    const std::u16string page = u"res://" + module + u"/bandpage.htm";
    ASSERT_TRUE(NavigateAndWait(page));
    EXPECT_NE(PageText().find(u"A resource of TestBand.dll"), std::u16string::npos)
        << U(PageText());

    recorder->events.clear();
    // Stops the navigation once its URL is known, as only the resolved address matters here.
    recorder->cancelContaining = u"/OnOk";
    ASSERT_EQ(browser->Navigate(u"bandpage.htm/OnOk"), S_OK);
    EXPECT_EQ(recorder->events, (Events{"BeforeNavigate2 top " + U(page) + "/OnOk"}));
}

TEST_F(BrowserTest, FileUrlsResolveWithoutCase) {
    // The whole URL is lower-cased, including the directories above the test data, so each part of
    // the path may need matching without case, not just CaseDir and Mixed.HTM.
    ASSERT_TRUE(NavigateAndWait(AsciiLower(DataUrl("CaseDir/Mixed.HTM"))));
    EXPECT_NE(PageText().find(u"Found without case."), std::u16string::npos) << U(PageText());
}

TEST_F(BrowserTest, AFailedLoadShowsAnErrorPageWithTheUsualEvents) {
    const std::u16string url = DataUrl("missing.htm");
    ASSERT_TRUE(NavigateAndWait(url));
    // These are the same four events a good page raises, so a listener cannot tell the failure
    // from them; the test has to look at the page text.
    EXPECT_EQ(recorder->events,
              (Events{"BeforeNavigate2 top " + U(url), "NavigateComplete2 top " + U(url),
                      "DownloadComplete", "DocumentComplete top " + U(url)}));
    EXPECT_NE(PageText().find(u"The page cannot be displayed"), std::u16string::npos);
    // The location stays at the address that was asked for, not that of the error page.
    EXPECT_EQ(browser->LocationUrl(), url);
    // A scheme the browser cannot load also ends in a completed error page, not in a failing
    // Navigate.
    ASSERT_TRUE(NavigateAndWait(u"gopher://nowhere/"));
    EXPECT_NE(PageText().find(u"does not know"), std::u16string::npos) << U(PageText());
}

TEST_F(BrowserTest, AboutBlankIsAnEmptyPage) {
    ASSERT_TRUE(NavigateAndWait(u"about:blank"));
    EXPECT_EQ(PageText(), u"");
    // PageText is also empty without a document, so the body is what proves that a page was made.
    EXPECT_NE(browser->GetDocument()->Body(), nullptr);
}

TEST_F(BrowserTest, PagesAndFramesGoToTheHistoryStore) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("frames.htm")));
    ASSERT_TRUE(NavigateAndWait(u"about:blank"));
    auto store = UrlHistoryStg::ForProfile();
    ASSERT_TRUE(store);
    auto enumeration = store->EnumUrls();
    EXPECT_TRUE(SUCCEEDED(enumeration->SetFilter(u"", STATURLFLAG_ISTOPLEVEL)));
    // Room for more than the one expected entry, so that a wrongly listed frame or blank page
    // would raise the fetched count.
    std::vector<STATURL> topLevel(4);
    std::uint32_t fetched = 0;
    // By COM convention an enumerator returns S_FALSE when it hands out fewer items than asked
    // for; SUCCEEDED accepts that as well.
    EXPECT_TRUE(SUCCEEDED(enumeration->Next(4, topLevel.data(), &fetched)));
    ASSERT_EQ(fetched, 1u) << "about:blank is not recorded, frames are not top-level";
    EXPECT_EQ(topLevel[0].pwcsUrl, DataUrl("frames.htm"));
    EXPECT_EQ(topLevel[0].pwcsTitle, u"Two frames");
    STATURL frame;
    // The frame is in the store although the enumeration above left it out; only the top-level
    // flag separates the two.
    ASSERT_EQ(store->QueryUrl(DataUrl("frame_a.htm"), &frame), S_OK);
    EXPECT_EQ(frame.dwFlags & STATURLFLAG_ISTOPLEVEL, 0u);
}

TEST_F(BrowserTest, APageScriptThatNavigatesMovesTheWindowOn) {
    const std::u16string start = DataUrl("script_nav.htm");
    const std::u16string target = DataUrl("second.htm");
    recorder->events.clear();
    ASSERT_EQ(browser->Navigate(start), S_OK);
    // Counting completions would not do, as the first page may or may not complete before the
    // script moves on. Both conditions are needed, since the location alone does not say that the
    // new page has finished loading.
    ASSERT_TRUE(PumpMessagesUntil(
        [&] {
            return browser->LocationUrl() == target && browser->ReadyState() == READYSTATE_COMPLETE;
        },
        std::chrono::seconds(10)));
    // The script's navigation starts while its page loads: it raises its own BeforeNavigate2.
    auto& events = recorder->events;
    // Searched for rather than compared as a full list, because how the two pages' events
    // interleave is not fixed here.
    EXPECT_NE(std::find(events.begin(), events.end(), "BeforeNavigate2 top " + U(target)),
              events.end());
    EXPECT_EQ(events.back(), "DocumentComplete top " + U(target));
}

TEST_F(BrowserTest, WindowStateChangedTellsWhichWindowIsActive) {
    // A second window on the same services object, which is where the active browser is kept. It
    // gets its own recorder so that each window's events can be told apart.
    ComPtr<BrowserC> other = BrowserC::CreateTopLevel(services, &host);
    ComPtr<EventRecorder> otherRecorder(new EventRecorder(other.Get()));
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(other->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put()), S_OK);
    DWORD otherCookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(otherRecorder.Get()), &otherCookie), S_OK);

    services.Activate(browser.Get());
    EXPECT_EQ(recorder->events, (Events{"WindowStateChanged 3 3"}));
    services.Activate(browser.Get());
    EXPECT_EQ(recorder->events.size(), 1u) << "already active: nothing to tell";
    // One call informs both windows: the old one gets flags 0 and the new one flags 3, with the
    // mask at 3 in both.
    services.Activate(other.Get());
    EXPECT_EQ(recorder->events.back(), "WindowStateChanged 0 3");
    EXPECT_EQ(otherRecorder->events, (Events{"WindowStateChanged 3 3"}));
    // TearDown closes only the fixture's browser, so this one is closed here. Closing the active
    // window leaves none active; the first window does not become active again by itself.
    other->Close();
    EXPECT_EQ(services.ActiveBrowser(), nullptr);
}

TEST_F(BrowserTest, QuitRaisesOnQuitClosesTheWindowAndEndsTheEvents) {
    ASSERT_TRUE(NavigateAndWait(DataUrl("page.htm")));
    recorder->events.clear();
    // The event and the host's OnQuit both happen before Quit returns, so they are checked without
    // pumping.
    ASSERT_EQ(browser->Quit(), S_OK);
    EXPECT_EQ(recorder->events, (Events{"OnQuit"}));
    EXPECT_EQ(host.quits, 1);
    EXPECT_EQ(browser->Navigate(DataUrl("second.htm")), E_FAIL);
    // The refused navigation raised no BeforeNavigate2 either: the list still holds just OnQuit.
    EXPECT_EQ(recorder->events.size(), 1u);
    ComPtr<IConnectionPoint> point;
    // After quitting, a new listener cannot attach, and callers must be ready for this error.
    EXPECT_EQ(browser->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put()),
              CONNECT_E_NOCONNECTION);
}

TEST_F(BrowserTest, ShowBrowserBarAsksTheWindowForTheBand) {
    const CLSID clsid = *Guid::Parse(std::string_view(kTestBandClsid));
    VARIANT id = VARIANT::String(clsid.ToString());
    VARIANT show = VARIANT::Bool(true);
    // The browser parses the CLSID text and passes the request to its host. RecordingHost only
    // notes it, so no band has to be registered for this test.
    ASSERT_EQ(browser->ShowBrowserBar(&id, &show, nullptr), S_OK);
    ASSERT_EQ(host.shownBars.size(), 1u);
    EXPECT_EQ(host.shownBars[0].first, clsid);
    EXPECT_TRUE(host.shownBars[0].second);
    VARIANT bad = VARIANT::String(u"not a clsid");
    EXPECT_EQ(browser->ShowBrowserBar(&bad, &show, nullptr), E_INVALIDARG);
}

TEST_F(BrowserTest, TheBrowserAnswersItsInterfacesAndTheServiceId) {
    ComPtr<IWebBrowser2> viaService;
    // Asks with the ID of the base interface but stores an IWebBrowser2 pointer; the next check
    // confirms that it is the same object.
    ASSERT_EQ(browser->QueryInterface(IID_IWebBrowserApp, viaService.PutVoid()), S_OK);
    EXPECT_TRUE(IsSameObject(viaService.Get(), static_cast<IWebBrowser2*>(browser.Get())));
    EXPECT_TRUE(ComPtr<IWebBrowser2>(browser.Get()).As<IConnectionPointContainer>());
    // As gives an empty pointer for an interface the object does not have, so callers test the
    // pointer instead of an HRESULT.
    EXPECT_FALSE(ComPtr<IWebBrowser2>(browser.Get()).As<IClassFactory>());
}

}  // namespace
}  // namespace lumexo::host::test
