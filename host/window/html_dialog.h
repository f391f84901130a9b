#pragma once
// The modal HTML dialog of the browser program: a page of its own browser shown in a dialog,
// closed by the page's window.close() or by the user. User-interface thread only.

#include <QDialog>
#include <string>

#include "host/engine/browser.h"
#include "platform/com/com_ptr.h"

namespace lumexo::host {

class BrowserServices;
class PageView;

class HtmlDialog final : public QDialog, private BrowserHostI {
  public:
    HtmlDialog(BrowserServices& services, QWidget* owner, int widthPx, int heightPx);
    ~HtmlDialog() override;

    // Loads `url` and runs the dialog modally (prepared automation actions reach it).
    int Run(std::u16string_view url);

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

// Registers the built-in module "MSHTML.DLL" whose "ShowHTMLDialog" shows dialogs with the
// browsers of `services`; Unregister removes it again. One registration per process.
void RegisterHtmlDialogModule(BrowserServices& services);
void UnregisterHtmlDialogModule();

}  // namespace lumexo::host
