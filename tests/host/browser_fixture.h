/*
 * Gives each test a top-level browser whose events and window requests end up in plain fields that
 * the test can compare. SetUp creates the browser on the shared services and host, then advises
 * the recorder on its connection point. From then on events arrive in Invoke, which turns them
 * into text lines and counts the completions of the top page. The waiting helpers pump messages
 * until that count has grown, so a page only moves on while a test pumps.
 */
#pragma once
// What the browser tests share: a sink that writes down the browser's events (and may cancel
// navigations), a host that writes down what the browser asks of its window, and a fixture
// with a fresh profile, one window's browser and a bounded wait for its pages.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/engine/browser.h"
#include "host/engine/browser_services.h"
#include "platform/base/text.h"
#include "platform/html/html_document.h"
#include "platform/ui/message_loop.h"
#include "tests/support/temp_profile.h"

namespace lumexo::host::test {

inline std::u16string DataUrl(std::string_view name) {
    return U16(std::string("file://") + LUMEXO_HOST_TEST_DATA + "/" + std::string(name));
}

// Lines "<Event> <top|frame> <URL>", "DownloadComplete", "OnQuit", "WindowStateChanged <f>".
class EventRecorder final : public ComObject<IDispatch> {
  public:
    explicit EventRecorder(IWebBrowser2* top) : m_top(top) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        // A request for IUnknown is answered with the IDispatch pointer. The events' own interface
        // ID is not offered, so the sink is reached through plain IDispatch.
        if (Offer<IDispatch>(iid, this, object) ||
            (iid == IID_IUnknown && Offer<IDispatch>(IID_IDispatch, this, object)))
            return S_OK;
        return E_NOINTERFACE;
    }
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetIDsOfNames(std::u16string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    // The three page events share the code after the switch, which adds the source and URL; the
    // others are finished inside it.
    HRESULT Invoke(DISPID id, WORD, DISPPARAMS* params, VARIANT*) override {
        std::string line;
        switch (id) {
            case DISPID_BEFORENAVIGATE2:
                line = "BeforeNavigate2";
                break;
            case DISPID_NAVIGATECOMPLETE2:
                line = "NavigateComplete2";
                break;
            case DISPID_DOCUMENTCOMPLETE:
                line = "DocumentComplete";
                break;
            case DISPID_DOWNLOADCOMPLETE:
                events.push_back("DownloadComplete");
                return S_OK;
            case DISPID_ONQUIT:
                events.push_back("OnQuit");
                return S_OK;
            case DISPID_WINDOWSTATECHANGED: {
                std::int32_t flags = -1;
                std::int32_t mask = -1;
                // A missing or non-integer argument shows as -1 in the recorded event.
                const VARIANT* flagsArg = params ? params->Arg(0) : nullptr;
                const VARIANT* maskArg = params ? params->Arg(1) : nullptr;
                // Set back to -1 so that the recorded value does not depend on what a failed AsInt
                // leaves behind.
                if (!flagsArg || !flagsArg->AsInt(&flags))
                    flags = -1;
                if (!maskArg || !maskArg->AsInt(&mask))
                    mask = -1;
                events.push_back("WindowStateChanged " + std::to_string(flags) + " " +
                                 std::to_string(mask));
                return S_OK;
            }
            // Other events are accepted but not recorded, so the exact lists in the tests speak
            // only of the events handled above.
            default:
                return S_OK;
        }
        // An event with fewer arguments than it should have is recorded with "?" parts, so a
        // test sees it instead of the recorder crashing.
        const VARIANT* who = params ? params->Arg(0) : nullptr;
        const VARIANT* urlArg = params ? params->Arg(1) : nullptr;
        // The type is checked before the union member is read. Object identity is compared because
        // the event carries an IDispatch pointer while m_top is an IWebBrowser2 pointer.
        const bool top = who && who->vt == VT_DISPATCH && IsSameObject(who->pdispVal, m_top);
        const std::u16string* url = urlArg ? urlArg->AsString() : nullptr;
        // An event without arguments becomes "BeforeNavigate2 ? ?", and one from a child browser
        // "BeforeNavigate2 frame <URL>".
        line += std::string(!who ? " ? " : top ? " top " : " frame ") + (url ? U8(*url) : "?");
        // Cancel is the seventh argument of BeforeNavigate2 and comes by reference, so writing
        // through it answers the browser. The match is on any part of the URL and applies to
        // frames too. The test for an empty pattern is needed because an empty string is found in
        // every URL. A cancelled navigation is still recorded.
        VARIANT* cancel = params ? params->Arg(6) : nullptr;
        if (id == DISPID_BEFORENAVIGATE2 && url && !cancelContaining.empty() &&
            url->find(cancelContaining) != std::u16string::npos && cancel &&
            cancel->vt == (VT_BYREF | VT_BOOL))
            *cancel->pboolVal = VARIANT_TRUE;
        // Frames do not count, so a frame that completes first cannot end a wait for the whole
        // page.
        if (id == DISPID_DOCUMENTCOMPLETE && top)
            ++topCompletes;
        events.push_back(line);
        return S_OK;
    }

    std::vector<std::string> events;
    int topCompletes = 0;
    // Stays in force until a test changes it; NavigateAndWait does not clear it.
    std::u16string cancelContaining;

  private:
    // Not counted: an owning pointer would close a reference cycle with the browser, which holds
    // this sink.
    IWebBrowser2* m_top;
};

class RecordingHost final : public BrowserHostI {
  public:
    void OnDocumentChanged(BrowserC&) override { ++documentChanges; }
    void OnStatusText(std::u16string_view text) override { status = text; }
    void OnTitleChanged(std::u16string_view text) override { title = text; }
    void OnAlert(std::u16string_view text) override { alerts.emplace_back(text); }
    // Records the request and reports success without showing anything.
    HRESULT OnShowBrowserBar(const CLSID& clsid, bool show) override {
        shownBars.push_back({clsid, show});
        return S_OK;
    }
    void OnQuit(BrowserC&) override { ++quits; }

    int documentChanges = 0;
    std::u16string status;
    std::u16string title;
    std::vector<std::u16string> alerts;
    std::vector<std::pair<CLSID, bool>> shownBars;
    int quits = 0;
};

class BrowserFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        browser = BrowserC::CreateTopLevel(services, &host);
        recorder = ComPtr<EventRecorder>(new EventRecorder(browser.Get()));
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(browser->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put()), S_OK);
        ASSERT_EQ(point->Advise(static_cast<IDispatch*>(recorder.Get()), &cookie), S_OK);
    }
    // Also runs after a test that has called Quit, so Close must accept a browser that has already
    // quit.
    void TearDown() override {
        if (browser)
            browser->Close();
    }

    // Waits (at most 10 s) until the window's page raised DocumentComplete `count` more times.
    bool WaitForTopComplete(int count = 1) {
        // Relative to the count at the call, which is never reset: after two completions, waiting
        // for one more means waiting for three.
        const int target = recorder->topCompletes + count;
        return PumpMessagesUntil([&] { return recorder->topCompletes >= target; },
                                 std::chrono::seconds(10));
    }
    bool NavigateAndWait(std::u16string_view url) {
        // Leaves only this navigation's events in the list, so tests can compare it as a whole.
        recorder->events.clear();
        if (FAILED(browser->Navigate(url)))
            return false;
        return WaitForTopComplete();
    }
    // Empty text can mean an empty page or no document at all.
    std::u16string PageText() {
        HtmlDocument* document = browser->GetDocument();
        return document ? document->Text() : u"";
    }

    // Members are destroyed in reverse order: the recorder and browser references go before the
    // host and services the browser was given, and the profile goes last.
    lumexo::test::TempProfile profile;
    BrowserServices services;
    RecordingHost host;
    ComPtr<BrowserC> browser;
    ComPtr<EventRecorder> recorder;
    DWORD cookie = 0;
};

}  // namespace lumexo::host::test
