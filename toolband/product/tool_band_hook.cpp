#include "toolband/product/tool_band_hook.h"

#include <QApplication>
#include <QWidget>

#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/ui/key_message.h"
#include "platform/ui/window.h"
#include "toolband/engine/reflection_window.h"
#include "toolband/engine/tool_band.h"
#include "toolband/layout/layout_document.h"
#include "toolband/layout/tool_band_context.h"
#include "toolband/product/toolbar_driver.h"

namespace lumexo {
namespace {

bool IsFrameClass(QWidget* window) {
    const std::u16string name = GetWindowClassName(window);
    return EqualsIgnoreCase(name, kFrameWindowClass) ||
           EqualsIgnoreCase(name, kExplorerWindowClass);
}

// `window` or the first of its ancestors that is a browser frame window, else null.
QWidget* FrameAbove(QWidget* window) {
    for (; window; window = window->parentWidget()) {
        if (IsFrameClass(window))
            return window;
    }
    return nullptr;
}

// The frame window of the browser that holds `parent`. All of this thread's browser windows
// share one thread here, so the parent's own chain is asked first: enumerating the thread's
// windows first would give every band the first window's frame.
HWND FindFrameWindow(HWND parent) {
    if (QWidget* frame = FrameAbove(WidgetFromHandle(parent)))
        return HandleFromWidget(frame);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (QWidget* frame = FrameAbove(window))
            return HandleFromWidget(frame);
    }
    return nullptr;
}

// The keys an edit or combo box of the toolbar takes from the browser.
bool IsToolbarKey(const MSG& message) {
    if (message.modifiers & MODIFIER_CONTROL) {
        return message.wParam == 'C' || message.wParam == 'V' || message.wParam == 'X';
    }
    switch (message.wParam) {
        case VK_BACK:
        case VK_RETURN:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_DELETE:
            return true;
        default:
            return false;
    }
}

}  // namespace

ToolBandHookC::ToolBandHookC() = default;

ToolBandHookC::~ToolBandHookC() {
    Unsite();
}

HRESULT ToolBandHookC::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (Offer<IObjectWithSite>(iid, this, object) || Offer<IInputObject>(iid, this, object) ||
        Offer<IDeskBand>(iid, this, object) ||
        Offer<IOleWindow>(iid, static_cast<IDeskBand*>(this), object) ||
        Offer<IDockingWindow>(iid, static_cast<IDeskBand*>(this), object) ||
        Offer<IIEHook>(iid, this, object) ||
        Offer<IDispatch>(iid, static_cast<IIEHook*>(this), object) ||
        Offer<IToolbarAutomation>(iid, this, object))
        return S_OK;
    if (iid == IID_IUnknown) {
        AddRef();
        *object = static_cast<IUnknown*>(static_cast<IObjectWithSite*>(this));
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT ToolBandHookC::SetSite(IUnknown* site) {
    if (!site) {
        Unsite();
        return S_OK;
    }
    ComPtr<IUnknown> siteObject(site);
    m_site = siteObject.As<IInputObjectSite>();

    auto window = siteObject.As<IOleWindow>();
    HWND parent = nullptr;
    if (!window || FAILED(window->GetWindow(&parent)) || !parent)
        return E_FAIL;
    m_parentWindow = parent;

    auto services = siteObject.As<IServiceProvider>();
    ComPtr<IWebBrowser2> browser;
    if (!services ||
        FAILED(services->QueryService(SID_SWebBrowserApp, IID_IWebBrowser2, browser.PutVoid())) ||
        !browser)
        return E_FAIL;
    m_browser = browser;
    ToolBandContextC& context = Context();
    context.SetBrowser(browser.Get());

    m_events = browser.As<IConnectionPointContainer>();
    if (!m_events)
        return E_POINTER;

    m_frameWindow = FindFrameWindow(parent);
    context.SetFrameWindow(m_frameWindow);

    ComPtr<IConnectionPoint> point;
    if (FAILED(m_events->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put())) || !point ||
        FAILED(point->Advise(static_cast<IIEHook*>(this), &m_cookie)))
        return E_FAIL;

    m_reflection = CreateReflectionWindow(WidgetFromHandle(parent));
    if (!m_reflection)
        return S_OK;
    m_toolBand = context.CreateToolBand(HandleFromWidget(m_reflection.data()),
                                        static_cast<IInputObject*>(this), m_site.Get());
    return S_OK;
}

void ToolBandHookC::Unsite() {
    m_site.Reset();
    delete m_toolBand.data();
    delete m_reflection.data();
    if (m_events && m_cookie) {
        ComPtr<IConnectionPoint> point;
        HRESULT hr = m_events->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put());
        if (SUCCEEDED(hr) && point)
            hr = point->Unadvise(m_cookie);
        if (FAILED(hr))
            Trace(u"toolbar: the browser's events cannot be unadvised (0x%08x)",
                  static_cast<unsigned>(hr));
    }
    m_cookie = 0;
    m_events.Reset();
    m_browser.Reset();
    m_frameWindow = nullptr;
    m_parentWindow = nullptr;
}

HRESULT ToolBandHookC::GetSite(REFIID iid, void** site) {
    if (!site)
        return E_POINTER;
    *site = nullptr;
    return m_site ? m_site->QueryInterface(iid, site) : E_FAIL;
}

ToolBandC* ToolBandHookC::toolBand() const {
    return m_toolBand.data();
}

HRESULT ToolBandHookC::GetWindow(HWND* window) {
    if (!window)
        return E_POINTER;
    *window = m_toolBand ? m_toolBand->GetWindow() : nullptr;
    return S_OK;
}

HRESULT ToolBandHookC::ContextSensitiveHelp(bool) {
    return E_NOTIMPL;
}

HRESULT ToolBandHookC::ShowDW(bool show) {
    if (m_toolBand)
        m_toolBand->setVisible(show);
    return S_OK;
}

HRESULT ToolBandHookC::CloseDW(DWORD) {
    return ShowDW(false);
}

HRESULT ToolBandHookC::ResizeBorderDW(const void*, IUnknown*, bool) {
    return E_NOTIMPL;
}

HRESULT ToolBandHookC::GetBandInfo(DWORD, DWORD, DESKBANDINFO* info) {
    if (!info)
        return E_INVALIDARG;
    if (info->dwMask & DBIM_MINSIZE)
        info->ptMinSize = {kBandMinWidth, kBandHeight};
    if (info->dwMask & DBIM_MAXSIZE)
        info->ptMaxSize = {-1, kBandHeight};
    if (info->dwMask & DBIM_INTEGRAL)
        info->ptIntegral = {1, 1};
    if (info->dwMask & DBIM_ACTUAL)
        info->ptActual = {kBandMinWidth, kBandHeight};
    if (info->dwMask & DBIM_TITLE)
        info->wszTitle.clear();
    if (info->dwMask & DBIM_MODEFLAGS)
        info->dwModeFlags = DBIMF_USECHEVRON;
    // The default background colour is used.
    info->dwMask &= ~DBIM_BKCOLOR;
    return S_OK;
}

HRESULT ToolBandHookC::UIActivateIO(bool activate, const MSG* message) {
    if (activate && message && m_toolBand)
        m_toolBand->FocusFirstControl();
    return S_OK;
}

HRESULT ToolBandHookC::HasFocusIO() {
    return m_toolBand && m_toolBand->HasFocus() ? S_OK : S_FALSE;
}

HRESULT ToolBandHookC::TranslateAcceleratorIO(const MSG* message) {
    if (!message)
        return E_INVALIDARG;
    const bool isKey = message->message == WM_KEYDOWN || message->message == WM_KEYUP;
    if (isKey && !IsToolbarKey(*message))
        return S_FALSE;
    // A toolbar key is the toolbar's even when no control has the focus to take it.
    if (!DispatchKeyMessage(*message, nullptr))
        Trace(u"toolbar: key message 0x%x found no focused control", message->message);
    return S_OK;
}

HRESULT ToolBandHookC::GetTypeInfoCount(std::uint32_t* count) {
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT ToolBandHookC::GetIDsOfNames(std::u16string_view, DISPID*) {
    // IIEHook declares no members of its own.
    return DISP_E_UNKNOWNNAME;
}

HRESULT ToolBandHookC::Invoke(DISPID dispId, WORD, DISPPARAMS* params, VARIANT*) {
    if (!params)
        return E_INVALIDARG;
    // Keeps the band alive while a handler may take it off its site.
    ComPtr<IIEHook> self(this);
    OnProductEvent(dispId, *params);
    if (dispId == DISPID_NAVIGATECOMPLETE2 && !m_firstNavigationSeen) {
        m_firstNavigationSeen = true;
        const LayoutStorage storage = Context().GetLayoutStorage();
        if (IsFirstRun(storage.root, storage.subKey) && m_toolBand) {
            if (auto clsid = Guid::Parse(std::string_view(Context().GetBandClsid())))
                m_toolBand->ShowBand(*clsid);
        }
    } else if (dispId == DISPID_ONQUIT) {
        Context().OnQuit();
    }
    return S_OK;
}

HRESULT ToolBandHookC::DumpControls(std::u16string* text) {
    if (!text)
        return E_POINTER;
    if (!m_toolBand)
        return E_FAIL;
    *text = DumpToolBand(*m_toolBand);
    return S_OK;
}

HRESULT ToolBandHookC::Click(std::string_view command, std::u16string_view itemPath) {
    return m_toolBand && ClickControl(*m_toolBand, command, itemPath) ? S_OK : E_INVALIDARG;
}

HRESULT ToolBandHookC::Choose(std::string_view command, std::u16string_view item) {
    return m_toolBand && ChooseItem(*m_toolBand, command, item) ? S_OK : E_INVALIDARG;
}

HRESULT ToolBandHookC::Type(std::string_view command, std::u16string_view text) {
    return m_toolBand && TypeText(*m_toolBand, command, text) ? S_OK : E_INVALIDARG;
}

HRESULT ToolBandHookC::DropDownLines(std::string_view command, std::u16string* lines) {
    if (!lines)
        return E_POINTER;
    return m_toolBand && DropDownList(*m_toolBand, command, lines) ? S_OK : E_INVALIDARG;
}

}  // namespace lumexo
