#pragma once
// A browser: the page of a window or of a frame, as the toolbar sees it through IWebBrowser2
// and the DWebBrowserEvents2 connection point.
//
// A navigation raises BeforeNavigate2 at once (a sink may cancel it: nothing else happens),
// loads the URL (about, file, res, http, https), then shows the page: NavigateComplete2, the
// page parsed, its scripts run when the zone allows, its frames loaded as child browsers (each
// with its own events); when the page and all its frames are done, DownloadComplete (top level
// only) and DocumentComplete, so a frame's DocumentComplete comes before its page's. A failed
// load shows an error page with the same events. The events of frames are raised on the
// window's connection point with the frame's browser as their first parameter.
//
// Bytes of an application type (a file to save) raise FileDownload instead and leave the page
// shown as it was.
//
// Top-level pages and frames are recorded in the history store (file, http and https pages
// that loaded). User-interface thread only; events arrive on that thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/browser/web_browser.h"
#include "platform/com/connection_point.h"

namespace lumexo {
class PageScript;
class HtmlDocument;
}  // namespace lumexo

namespace lumexo::host {

class BrowserServices;
class BrowserC;
class UrlLoaderI;
struct LoadResult;

// What a window does for its browser. Every call comes on the user-interface thread.
class BrowserHostI {
  public:
    virtual ~BrowserHostI() = default;
    // The browser (the window's or a frame's) shows a new page; views bind to it again.
    virtual void OnDocumentChanged(BrowserC& browser) = 0;
    virtual void OnStatusText(std::u16string_view text) = 0;
    virtual void OnTitleChanged(std::u16string_view title) = 0;
    // A script called alert().
    virtual void OnAlert(std::u16string_view text) = 0;
    // ShowBrowserBar: show or hide the band of that CLSID; E_INVALIDARG when the window does
    // not host it.
    [[nodiscard]] virtual HRESULT OnShowBrowserBar(const CLSID& clsid, bool show) = 0;
    // Quit (or window.close() of the top page) after OnQuit was raised: the window closes.
    virtual void OnQuit(BrowserC& browser) = 0;
};

enum class HistoryAction { kPush, kBack, kReplace };

// Whether a window is the active one.
enum class WindowActivity { kInactive, kActive };

class BrowserC final : public ComObject<IWebBrowser2, IConnectionPointContainer> {
  public:
    // A window's browser. `host` may be null (nothing shows it); both must outlive it, or the
    // browser must be closed first.
    static ComPtr<BrowserC> CreateTopLevel(BrowserServices& services, BrowserHostI* host);

    // IUnknown.
    [[nodiscard]] HRESULT QueryInterface(REFIID iid, void** object) override;
    // IDispatch: the browser's own members are reached through IWebBrowser2.
    [[nodiscard]] HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    [[nodiscard]] HRESULT GetIDsOfNames(std::u16string_view name, DISPID* dispId) override;
    [[nodiscard]] HRESULT Invoke(DISPID dispId,
                                 WORD flags,
                                 DISPPARAMS* params,
                                 VARIANT* result) override;
    // IWebBrowser2.
    [[nodiscard]] HRESULT Navigate2(const VARIANT* url,
                                    const VARIANT* flags,
                                    const VARIANT* targetFrameName,
                                    const VARIANT* postData,
                                    const VARIANT* headers) override;
    [[nodiscard]] HRESULT GoBack() override;
    [[nodiscard]] HRESULT Stop() override;
    [[nodiscard]] HRESULT get_ReadyState(READYSTATE* state) override;
    [[nodiscard]] HRESULT get_LocationURL(std::u16string* url) override;
    [[nodiscard]] HRESULT get_Document(HtmlDocument** document) override;
    [[nodiscard]] HRESULT ShowBrowserBar(const VARIANT* clsid,
                                         const VARIANT* show,
                                         const VARIANT* size) override;
    [[nodiscard]] HRESULT Quit() override;
    // IConnectionPointContainer.
    [[nodiscard]] HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    // DocumentHostI.
    HtmlDocument* GetDocument() override { return m_document.get(); }

    // Navigate2 for callers holding text: `url` absolute, or relative to the page shown.
    [[nodiscard]] HRESULT Navigate(std::u16string_view url,
                                   HistoryAction action = HistoryAction::kPush);
    // The window became the active one (WindowStateChanged 3, 3) or stopped being it (0, 3).
    void RaiseWindowState(WindowActivity activity);
    // Takes the browser down after the window is gone: pending loads stop, frames and the
    // page go, sinks are dropped, no event follows. Quit calls it after the host's OnQuit.
    void Close();

    // `url` made absolute: against the page shown when it has no scheme; a bare path
    // "/x/y" is a file, other text without a scheme an http address.
    std::u16string ResolveUrl(std::u16string_view url) const;

    bool IsTopLevel() const { return m_parent == nullptr; }
    BrowserC* Parent() const { return m_parent; }
    BrowserC& TopLevel();
    const std::vector<ComPtr<BrowserC>>& Frames() const { return m_frames; }
    const std::u16string& LocationUrl() const { return m_location; }
    const std::u16string& Title() const { return m_title; }
    READYSTATE ReadyState() const { return m_readyState; }
    bool IsBusy() const { return m_pending.has_value(); }
    bool CanGoBack() const { return m_historyIndex > 0; }
    // The page's script engine; null when the zone does not let the page run scripts.
    PageScript* Script() const { return m_script.get(); }
    BrowserHostI* Host() const { return m_host; }
    BrowserServices& Services() const { return m_services; }

  private:
    class ScriptOwner;
    struct Pending;

    BrowserC(BrowserServices& services, BrowserHostI* host, BrowserC* parent);
    ~BrowserC() override;

    [[nodiscard]] HRESULT StartNavigation(const std::u16string& url,
                                          DWORD flags,
                                          HistoryAction action);
    void OnLoaded(std::uint64_t navigationId, LoadResult result);
    // What the page shown is: the bytes that came for the URL, or the page standing for a
    // failed load.
    enum class PageOrigin { kLoaded, kErrorPage };
    void ShowPage(const std::u16string& url, const std::u16string& html, PageOrigin origin);
    void LoadFrames();
    void DropFrames();
    void CheckComplete();
    void RecordVisit();

    // Raising events on the window's connection point.
    [[nodiscard]] bool RaiseBeforeNavigate2(const std::u16string& url, DWORD flags);
    void RaiseWithUrl(DISPID dispId, const std::u16string& url);
    void RaiseSimple(DISPID dispId);
    // FileDownload for bytes that are no page; true when a sink cancelled it.
    bool RaiseFileDownload();
    ConnectionPointC* Events();

    BrowserServices& m_services;
    BrowserHostI* m_host;
    BrowserC* m_parent;
    ComPtr<ConnectionPointC> m_events;  // the window's only; frames raise on their top's
    std::unique_ptr<ScriptOwner> m_scriptOwner;

    std::unique_ptr<HtmlDocument> m_document;
    std::unique_ptr<PageScript> m_script;
    std::vector<ComPtr<BrowserC>> m_frames;
    std::u16string m_location;
    std::u16string m_title;
    READYSTATE m_readyState = READYSTATE_UNINITIALIZED;
    bool m_pageLoaded = false;     // the bytes of the page shown came (no error page)
    bool m_ownPartDone = true;     // the page shown is parsed and its scripts ran
    bool m_completeRaised = true;  // DocumentComplete went out for the page shown
    bool m_closed = false;

    std::unique_ptr<Pending> m_pendingData;
    std::optional<std::uint64_t> m_pending;  // the id of the navigation under way
    std::uint64_t m_nextNavigationId = 1;

    std::vector<std::u16string> m_history;
    int m_historyIndex = -1;
};

}  // namespace lumexo::host
