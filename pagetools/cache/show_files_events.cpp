#include "pagetools/cache/show_files_events.h"

#include "platform/com/variant.h"

namespace lumexo {
namespace {

void SetCancel(VARIANT* cancel) {
    if (cancel && cancel->vt == (VT_BYREF | VT_BOOL) && cancel->pboolVal)
        *cancel->pboolVal = VARIANT_TRUE;
}

}  // namespace

ShowFilesEventsC::ShowFilesEventsC(IWebBrowser2* browser) : m_browser(browser) {}

void ShowFilesEventsC::NavigateTo(std::u16string_view url) {
    if (!m_browser)
        return;
    SetOwnNavigation();
    const VARIANT target = VARIANT::String(url);
    const VARIANT flags = VARIANT::Int(navNoHistory);
    // A refused navigation leaves the control showing what it showed.
    if (FAILED(m_browser->Navigate2(&target, &flags, nullptr, nullptr, nullptr)))
        m_ownNavigation = false;
}

HRESULT ShowFilesEventsC::Invoke(DISPID dispId, WORD, DISPPARAMS* params, VARIANT*) {
    if (!params)
        return S_OK;
    switch (dispId) {
        case DISPID_BEFORENAVIGATE2:
            if (m_ownNavigation)
                m_ownNavigation = false;
            else
                SetCancel(params->Arg(6));
            break;
        case DISPID_WINDOWCLOSING:
            SetCancel(params->Arg(1));
            break;
        case DISPID_FILEDOWNLOAD:
            SetCancel(params->Arg(1));
            NavigateTo(u"about:blank");
            break;
        default:
            break;
    }
    return S_OK;
}

}  // namespace lumexo
