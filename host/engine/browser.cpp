#include "host/engine/browser.h"

#include "host/engine/browser_services.h"
#include "host/engine/page_content.h"
#include "host/engine/url_loader.h"
#include "host/engine/zone_policy.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/script/page_script.h"
#include "platform/ui/message_loop.h"
#include "platform/url/url_combine.h"
#include "platform/url/url_crack.h"
#include "platform/urlmon/url_history.h"

namespace lumexo::host {
namespace {

bool HasScheme(std::u16string_view url) {
    const std::size_t colon = url.find(u':');
    // One letter before the colon is a drive, not a scheme.
    if (colon == std::u16string_view::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char16_t c = url[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

bool IsRecordedScheme(std::u16string_view url) {
    const std::u16string lower = AsciiLower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    return lower.starts_with(u"http://") || lower.starts_with(u"https://") ||
           lower.starts_with(u"file:");
}

}  // namespace

// What the page's scripts ask of the window.
class BrowserC::ScriptOwner final : public PageScriptOwnerI {
  public:
    explicit ScriptOwner(BrowserC& browser) : m_browser(browser) {}
    void Navigate(std::u16string_view url) override {
        if (const HRESULT hr = m_browser.Navigate(url); FAILED(hr))
            Trace(u"browser: a script's navigation to %s refused (0x%08x)", url,
                  static_cast<unsigned>(hr));
    }
    void Close() override {
        if (!m_browser.IsTopLevel())
            return;
        // The script that asks is still running on this browser's script engine, which
        // quitting destroys: quit once the script has returned.
        ComPtr<BrowserC> browser(&m_browser);
        if (!PostToUiThread([browser] { QuitOrTrace(*browser); }))
            QuitOrTrace(m_browser);
    }

  private:
    static void QuitOrTrace(BrowserC& browser) {
        if (const HRESULT hr = browser.Quit(); FAILED(hr))
            Trace(u"browser: a script's close failed (0x%08x)", static_cast<unsigned>(hr));
    }

  public:
    void SetStatus(std::u16string_view text) override {
        if (m_browser.m_host)
            m_browser.m_host->OnStatusText(text);
    }
    void Alert(std::u16string_view text) override {
        if (m_browser.m_host)
            m_browser.m_host->OnAlert(text);
    }
    void OnScriptError(std::u16string_view message) override {
        if (m_browser.m_host)
            m_browser.m_host->OnStatusText(u"Script error: " + std::u16string(message));
    }

  private:
    BrowserC& m_browser;
};

struct BrowserC::Pending {
    std::uint64_t id = 0;
    std::u16string url;
    HistoryAction action = HistoryAction::kPush;
    std::unique_ptr<UrlLoaderI> loader;
};

ComPtr<BrowserC> BrowserC::CreateTopLevel(BrowserServices& services, BrowserHostI* host) {
    return ComPtr<BrowserC>(new BrowserC(services, host, nullptr));
}

BrowserC::BrowserC(BrowserServices& services, BrowserHostI* host, BrowserC* parent)
    : m_services(services),
      m_host(host),
      m_parent(parent),
      m_scriptOwner(std::make_unique<ScriptOwner>(*this)) {
    if (!parent)
        m_events = ComPtr<ConnectionPointC>(new ConnectionPointC(
            this, DIID_DWebBrowserEvents2, ConnectionPointC::Delivery::kDispatch));
}

BrowserC::~BrowserC() {
    Close();
}

void BrowserC::Close() {
    if (m_closed)
        return;
    m_closed = true;
    m_pendingData.reset();
    m_pending.reset();
    DropFrames();
    m_script.reset();
    m_document.reset();
    if (m_events) {
        m_events->Clear();
        m_events->DetachContainer();
    }
    m_services.Forget(this);
}

BrowserC& BrowserC::TopLevel() {
    BrowserC* browser = this;
    while (browser->m_parent)
        browser = browser->m_parent;
    return *browser;
}

ConnectionPointC* BrowserC::Events() {
    if (m_closed)
        return nullptr;
    BrowserC& top = TopLevel();
    return top.m_closed ? nullptr : top.m_events.Get();
}

HRESULT BrowserC::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (Offer<IWebBrowser2>(iid, this, object) || Offer<IDispatch>(iid, this, object) ||
        Offer<IConnectionPointContainer>(iid, this, object) ||
        (iid == IID_IWebBrowserApp && Offer<IWebBrowser2>(IID_IWebBrowser2, this, object)) ||
        (iid == IID_IUnknown && Offer<IWebBrowser2>(IID_IWebBrowser2, this, object)))
        return S_OK;
    return E_NOINTERFACE;
}

HRESULT BrowserC::GetTypeInfoCount(std::uint32_t* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT BrowserC::GetIDsOfNames(std::u16string_view, DISPID*) {
    return DISP_E_UNKNOWNNAME;
}

HRESULT BrowserC::Invoke(DISPID, WORD, DISPPARAMS*, VARIANT*) {
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT BrowserC::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (iid != DIID_DWebBrowserEvents2 || !m_events || m_closed)
        return CONNECT_E_NOCONNECTION;
    *point = m_events.Get();
    (*point)->AddRef();
    return S_OK;
}

HRESULT BrowserC::Navigate2(const VARIANT* url,
                            const VARIANT* flags,
                            const VARIANT*,
                            const VARIANT*,
                            const VARIANT*) {
    const std::u16string* text = url ? url->AsString() : nullptr;
    if (!text)
        return E_INVALIDARG;
    std::int32_t navigationFlags = 0;
    if (flags && !flags->IsEmpty() && !flags->AsInt(&navigationFlags))
        return E_INVALIDARG;
    const HistoryAction action =
        (navigationFlags & navNoHistory) ? HistoryAction::kReplace : HistoryAction::kPush;
    return StartNavigation(ResolveUrl(*text), static_cast<DWORD>(navigationFlags), action);
}

HRESULT BrowserC::Navigate(std::u16string_view url, HistoryAction action) {
    return StartNavigation(ResolveUrl(url), 0, action);
}

std::u16string BrowserC::ResolveUrl(std::u16string_view url) const {
    if (HasScheme(url))
        return std::u16string(url);
    if (!m_location.empty()) {
        std::u16string combined;
        DWORD capacity = 8192;
        if (InternetCombineUrl(m_location, url, combined, &capacity, ICU_NO_ENCODE))
            return combined;
    }
    if (url.starts_with(u'/'))
        return u"file://" + std::u16string(url);
    return u"http://" + std::u16string(url);
}

HRESULT BrowserC::StartNavigation(const std::u16string& url, DWORD flags, HistoryAction action) {
    if (m_closed)
        return E_FAIL;
    ComPtr<BrowserC> keepAlive(this);
    if (!RaiseBeforeNavigate2(url, flags))
        return S_OK;  // cancelled: the page shown stays, nothing else happens
    if (m_closed)
        return S_OK;
    auto pending = std::make_unique<Pending>();
    pending->id = m_nextNavigationId++;
    pending->url = url;
    pending->action = action;
    const std::uint64_t id = pending->id;
    m_pendingData = std::move(pending);
    m_pending = id;
    m_readyState = READYSTATE_LOADING;
    // Until this page is shown and done, the page holding this browser as a frame waits.
    m_completeRaised = false;
    if (m_host && IsTopLevel())
        m_host->OnStatusText(u"Opening " + url);
    m_pendingData->loader = StartLoad(url, m_services.Loading(), [this, id](LoadResult result) {
        OnLoaded(id, std::move(result));
    });
    return S_OK;
}

HRESULT BrowserC::GoBack() {
    if (m_historyIndex <= 0 || m_closed)
        return E_FAIL;
    return StartNavigation(m_history[static_cast<std::size_t>(m_historyIndex - 1)], 0,
                           HistoryAction::kBack);
}

HRESULT BrowserC::Stop() {
    m_pendingData.reset();
    m_pending.reset();
    if (m_readyState == READYSTATE_LOADING)
        m_readyState = m_document ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
    return S_OK;
}

HRESULT BrowserC::get_ReadyState(READYSTATE* state) {
    if (!state)
        return E_POINTER;
    *state = m_readyState;
    return S_OK;
}

HRESULT BrowserC::get_LocationURL(std::u16string* url) {
    if (!url)
        return E_POINTER;
    *url = m_location;
    return S_OK;
}

HRESULT BrowserC::get_Document(HtmlDocument** document) {
    if (!document)
        return E_POINTER;
    *document = m_document.get();
    return m_document ? S_OK : S_FALSE;
}

HRESULT BrowserC::ShowBrowserBar(const VARIANT* clsid, const VARIANT* show, const VARIANT*) {
    const std::u16string* text = clsid ? clsid->AsString() : nullptr;
    std::optional<Guid> id = text ? Guid::Parse(*text) : std::nullopt;
    if (!id)
        return E_INVALIDARG;
    std::int32_t shown = VARIANT_TRUE;
    if (show && !show->IsEmpty() && !show->AsInt(&shown))
        return E_INVALIDARG;
    BrowserHostI* host = TopLevel().m_host;
    return host ? host->OnShowBrowserBar(*id, shown != 0) : E_INVALIDARG;
}

HRESULT BrowserC::Quit() {
    if (!IsTopLevel())
        return TopLevel().Quit();
    if (m_closed)
        return S_OK;
    ComPtr<BrowserC> keepAlive(this);
    m_pendingData.reset();
    m_pending.reset();
    RaiseSimple(DISPID_ONQUIT);
    if (m_host)
        m_host->OnQuit(*this);
    Close();
    return S_OK;
}

void BrowserC::OnLoaded(std::uint64_t navigationId, LoadResult result) {
    if (!m_pending || *m_pending != navigationId || m_closed)
        return;
    ComPtr<BrowserC> keepAlive(this);
    std::unique_ptr<Pending> pending = std::move(m_pendingData);
    m_pending.reset();
    if (result.ok && IsDownload(result)) {
        // A file to save, not a page: the page shown stays. The browser keeps no downloads of
        // its own, so a download that no sink cancelled ends here as well.
        m_readyState = m_document ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
        RaiseFileDownload();
        return;
    }
    // The history of the window moves when the page is shown, not when it was asked for.
    if (IsTopLevel()) {
        switch (pending->action) {
            case HistoryAction::kPush:
                m_history.resize(static_cast<std::size_t>(m_historyIndex + 1));
                m_history.push_back(pending->url);
                ++m_historyIndex;
                break;
            case HistoryAction::kBack:
                --m_historyIndex;
                break;
            case HistoryAction::kReplace:
                if (m_historyIndex < 0)
                    m_historyIndex = 0;
                m_history.resize(static_cast<std::size_t>(m_historyIndex + 1));
                m_history[static_cast<std::size_t>(m_historyIndex)] = pending->url;
                break;
        }
    }
    if (result.ok)
        ShowPage(pending->url, PageHtmlOf(result), PageOrigin::kLoaded);
    else
        ShowPage(pending->url, ErrorPageHtml(pending->url, result.error), PageOrigin::kErrorPage);
}

void BrowserC::ShowPage(const std::u16string& url, const std::u16string& html, PageOrigin origin) {
    DropFrames();
    m_script.reset();
    m_document = HtmlDocument::CreateLive(url);
    m_location = url;
    m_title.clear();
    m_pageLoaded = origin == PageOrigin::kLoaded;
    m_ownPartDone = false;
    m_completeRaised = false;
    m_readyState = READYSTATE_INTERACTIVE;
    RaiseWithUrl(DISPID_NAVIGATECOMPLETE2, url);
    if (m_closed || !m_document || m_document->Url() != url)
        return;  // a sink closed the window or started another page meanwhile
    HtmlDocument* document = m_document.get();
    if (!document->Load(html))
        Trace(u"browser: the page %s could not be parsed; it stays empty", url);
    if (auto titles = document->GetElementsByTagName(u"title"); titles.Length() > 0)
        m_title = titles.Item(0)->InnerText();
    if (m_host) {
        m_host->OnDocumentChanged(*this);
        if (IsTopLevel())
            m_host->OnTitleChanged(m_title);
    }
    if (ZoneAllows(url, URLACTION_SCRIPT_RUN)) {
        m_script = PageScript::Create(*document, *m_scriptOwner);
        if (m_script) {
            // Events raised on elements from outside the page (an option page's radio button)
            // reach the page's handlers.
            document->SetElementEventHandler(
                [this, document](HtmlElement& element, std::u16string_view eventAttribute) {
                    if (m_closed || m_document.get() != document || !m_script)
                        return false;
                    ScriptEventResult result = m_script->FireEvent(element, eventAttribute);
                    return result != ScriptEventResult::kNoHandler &&
                           result != ScriptEventResult::kFailed;
                });
            m_script->RunPageScripts();
        }
        if (m_closed || m_document.get() != document)
            return;
    }
    LoadFrames();
    m_ownPartDone = true;
    CheckComplete();
}

void BrowserC::LoadFrames() {
    std::vector<std::u16string> sources;
    for (HtmlElement* element : m_document->All().Elements()) {
        if (!element->IsFrameBase())
            continue;
        const std::u16string src = element->Src().value_or(u"");
        sources.push_back(src.empty() ? u"about:blank" : m_document->ResolveUrl(src));
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        ComPtr<BrowserC> frame(new BrowserC(m_services, m_host, this));
        m_frames.push_back(frame);
        m_document->AddFrameHost(frame.Get());
    }
    // Each frame starts once all are attached, so the page can enumerate them all at once.
    for (std::size_t i = 0; i < sources.size() && i < m_frames.size(); ++i) {
        ComPtr<BrowserC> frame = m_frames[i];
        if (const HRESULT hr = frame->StartNavigation(sources[i], 0, HistoryAction::kReplace);
            FAILED(hr))
            Trace(u"browser: frame %s not opened (0x%08x)", sources[i], static_cast<unsigned>(hr));
        if (m_closed)
            return;
        // A frame whose navigation was cancelled shows nothing and holds nothing up.
        if (!frame->m_pending)
            frame->m_completeRaised = true;
    }
}

void BrowserC::DropFrames() {
    std::vector<ComPtr<BrowserC>> frames = std::move(m_frames);
    m_frames.clear();
    for (auto& frame : frames) {
        if (m_document)
            m_document->RemoveFrameHost(frame.Get());
        frame->Close();
        frame->m_parent = nullptr;
    }
}

void BrowserC::CheckComplete() {
    if (m_closed || m_completeRaised || !m_ownPartDone)
        return;
    for (const auto& frame : m_frames) {
        if (!frame->m_completeRaised)
            return;
    }
    m_completeRaised = true;
    m_readyState = READYSTATE_COMPLETE;
    ComPtr<BrowserC> keepAlive(this);
    RecordVisit();
    if (IsTopLevel()) {
        RaiseSimple(DISPID_DOWNLOADCOMPLETE);
        if (m_closed)
            return;
        if (m_host)
            m_host->OnStatusText(u"Done");
    }
    RaiseWithUrl(DISPID_DOCUMENTCOMPLETE, m_location);
    if (m_parent)
        m_parent->CheckComplete();
}

void BrowserC::RecordVisit() {
    if (!m_pageLoaded || !IsRecordedScheme(m_location))
        return;
    UrlHistoryStg* history = m_services.History();
    if (!history)
        return;
    // The page is shown either way; only the history lacks the visit.
    const HRESULT hr = history->AddUrl(m_location, m_title,
                                       IsTopLevel() ? VisitKind::kTopLevel : VisitKind::kFrame);
    if (FAILED(hr))
        Trace(u"browser: visit of %s not recorded (0x%08x)", m_location, static_cast<unsigned>(hr));
}

void BrowserC::RaiseWindowState(WindowActivity activity) {
    ConnectionPointC* events = Events();
    if (!events)
        return;
    const std::int32_t flags =
        activity == WindowActivity::kActive
            ? OLECMDIDF_WINDOWSTATE_USERVISIBLE | OLECMDIDF_WINDOWSTATE_ENABLED
            : 0;
    VARIANT args[] = {
        VARIANT::Int(OLECMDIDF_WINDOWSTATE_USERVISIBLE | OLECMDIDF_WINDOWSTATE_ENABLED),
        VARIANT::Int(flags)};
    DISPPARAMS params{args, 2};
    events->InvokeAll(DISPID_WINDOWSTATECHANGED, params);
}

bool BrowserC::RaiseBeforeNavigate2(const std::u16string& url, DWORD flags) {
    ConnectionPointC* events = Events();
    if (!events)
        return true;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT urlValue = VARIANT::String(url);
    VARIANT flagsValue = VARIANT::Int(static_cast<std::int32_t>(flags));
    VARIANT target = VARIANT::String(u"");
    VARIANT postData;
    VARIANT headers = VARIANT::String(u"");
    // Declaration order: browser, URL, Flags, TargetFrameName, PostData, Headers, Cancel.
    VARIANT args[] = {VARIANT::BoolRef(&cancel),
                      VARIANT::VariantRef(&headers),
                      VARIANT::VariantRef(&postData),
                      VARIANT::VariantRef(&target),
                      VARIANT::VariantRef(&flagsValue),
                      VARIANT::VariantRef(&urlValue),
                      VARIANT::Dispatch(static_cast<IWebBrowser2*>(this))};
    DISPPARAMS params{args, 7};
    events->InvokeAll(DISPID_BEFORENAVIGATE2, params);
    return cancel == VARIANT_FALSE;
}

void BrowserC::RaiseWithUrl(DISPID dispId, const std::u16string& url) {
    ConnectionPointC* events = Events();
    if (!events)
        return;
    VARIANT urlValue = VARIANT::String(url);
    VARIANT args[] = {VARIANT::VariantRef(&urlValue),
                      VARIANT::Dispatch(static_cast<IWebBrowser2*>(this))};
    DISPPARAMS params{args, 2};
    events->InvokeAll(dispId, params);
}

bool BrowserC::RaiseFileDownload() {
    ConnectionPointC* events = Events();
    if (!events)
        return false;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    // Declaration order: ActiveDocument, Cancel.
    VARIANT args[] = {VARIANT::BoolRef(&cancel), VARIANT::Bool(false)};
    DISPPARAMS params{args, 2};
    events->InvokeAll(DISPID_FILEDOWNLOAD, params);
    return cancel != VARIANT_FALSE;
}

void BrowserC::RaiseSimple(DISPID dispId) {
    ConnectionPointC* events = Events();
    if (!events)
        return;
    DISPPARAMS params;
    events->InvokeAll(dispId, params);
}

}  // namespace lumexo::host
