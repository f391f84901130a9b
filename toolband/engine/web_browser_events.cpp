#include "toolband/engine/web_browser_events.h"

#include "platform/base/trace_log.h"
#include "platform/browser/web_browser.h"

namespace lumexo {

WebBrowserEventsC::~WebBrowserEventsC() {
    Unadvise();
}

HRESULT WebBrowserEventsC::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (Offer<IDispatch>(iid, this, object))
        return S_OK;
    if (iid == IID_IUnknown || iid == DIID_DWebBrowserEvents2) {
        AddRef();
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT WebBrowserEventsC::GetTypeInfoCount(std::uint32_t* count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT WebBrowserEventsC::GetIDsOfNames(std::u16string_view, DISPID*) {
    return DISP_E_UNKNOWNNAME;
}

HRESULT WebBrowserEventsC::Invoke(DISPID, WORD, DISPPARAMS*, VARIANT*) {
    return S_OK;
}

bool WebBrowserEventsC::Advise(IConnectionPointContainer* container) {
    Unadvise();
    if (!container)
        return false;
    ComPtr<IConnectionPoint> point;
    if (FAILED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, point.Put())) || !point)
        return false;
    DWORD cookie = 0;
    if (FAILED(point->Advise(static_cast<IDispatch*>(this), &cookie)) || cookie == 0)
        return false;
    m_container = container;
    m_point = std::move(point);
    m_cookie = cookie;
    return true;
}

void WebBrowserEventsC::Unadvise() {
    if (m_point && m_cookie) {
        if (const HRESULT hr = m_point->Unadvise(m_cookie); FAILED(hr))
            Trace(u"browser events: unadvising failed (0x%08x)", static_cast<unsigned>(hr));
    }
    m_cookie = 0;
    m_point.Reset();
    m_container.Reset();
}

}  // namespace lumexo
