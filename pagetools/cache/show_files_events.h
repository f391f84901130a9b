#pragma once
// The event sink of the Show Files dialog's embedded browser: only the dialog's own navigations
// go through (links inside a shown file do nothing), the page may not close the control, and a
// file that would be downloaded is replaced by an empty page. User-interface thread only.

#include "platform/browser/web_browser.h"
#include "platform/com/com_ptr.h"
#include "toolband/engine/web_browser_events.h"

namespace lumexo {

class ShowFilesEventsC final : public WebBrowserEventsC {
  public:
    explicit ShowFilesEventsC(IWebBrowser2* browser);

    // Lets the next navigation through.
    void SetOwnNavigation() { m_ownNavigation = true; }
    // Navigates the browser to `url` without a history entry, as the dialog's own navigation.
    void NavigateTo(std::u16string_view url);

    [[nodiscard]] HRESULT Invoke(DISPID dispId,
                                 WORD flags,
                                 DISPPARAMS* params,
                                 VARIANT* result) override;

  private:
    ComPtr<IWebBrowser2> m_browser;
    bool m_ownNavigation = false;
};

}  // namespace lumexo
