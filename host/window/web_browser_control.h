#pragma once
// The web browser control that dialogs embed (platform/ui/web_browser_control.h): a page view
// over a browser of its own, as a child widget. User-interface thread only.

#include <QWidget>

#include "host/engine/browser.h"
#include "platform/com/com_ptr.h"

namespace lumexo::host {

class BrowserServices;
class PageView;

class WebBrowserControl final : public QWidget, private BrowserHostI {
  public:
    WebBrowserControl(BrowserServices& services, QWidget* parent);
    ~WebBrowserControl() override;

    BrowserC& Browser() { return *m_browser.Get(); }

  private:
    void OnDocumentChanged(BrowserC& browser) override;
    void OnStatusText(std::u16string_view text) override;
    void OnTitleChanged(std::u16string_view title) override;
    void OnAlert(std::u16string_view text) override;
    [[nodiscard]] HRESULT OnShowBrowserBar(const CLSID& clsid, bool show) override;
    void OnQuit(BrowserC& browser) override;

    ComPtr<BrowserC> m_browser;
    PageView* m_view;
};

// Registers the built-in module "SHDOCVW.DLL" whose control shows pages with the browsers of
// `services`; Unregister removes it again. One registration per process.
void RegisterWebBrowserControlModule(BrowserServices& services);
void UnregisterWebBrowserControlModule();

}  // namespace lumexo::host
