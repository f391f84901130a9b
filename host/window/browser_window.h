#pragma once
// A browser window ("IEFrame"): menu (File: New Window, Close; View: Toolbars), address bar
// (with its own copy of the typed addresses, written back when the window closes),
// the rebar with the window's bands, the page view and a status bar. It owns the window's
// browser and its band host, and is the browser's host (BrowserHostI). Closing the window
// quits its browser: OnQuit reaches the bands, the bands are taken off their sites, and the
// window goes. User-interface thread only.

#include <QMainWindow>
#include <memory>

#include "host/engine/band_host.h"
#include "host/engine/browser.h"
#include "host/user/typed_url_history.h"

class QLineEdit;
class QMenu;

namespace lumexo::host {

class BrowserApp;
class PageView;
class RebarWidget;

class BrowserWindow final : public QMainWindow, public BrowserHostI {
  public:
    explicit BrowserWindow(BrowserApp& app);
    ~BrowserWindow() override;

    BrowserC& Browser() { return *m_browser.Get(); }
    PageView& View() { return *m_view; }
    BandHost& Bands() { return *m_bands; }
    RebarWidget& Rebar() { return *m_rebar; }
    QMenu* ToolbarsMenu() { return m_toolbarsMenu; }
    QLineEdit* AddressBar() { return m_address; }
    // The typed addresses this window keeps; written back when the window closes.
    const TypedUrlHistory& TypedUrls() const { return m_typedUrls; }

    // Loads the registered toolbars into the rebar.
    void LoadBands();
    // Quits the browser, which closes the window (the window deletes itself later).
    void CloseWindow();
    bool IsClosing() const { return m_closing; }

    // Offers a key event of a band's control to the focused band first; true when the band
    // took it (or the browser used it as one of its own keys).
    bool RouteBandKey(QKeyEvent& event);
    // Whether `widget` lies in this window's rebar.
    bool IsInRebar(const QWidget* widget) const;

    // BrowserHostI.
    void OnDocumentChanged(BrowserC& browser) override;
    void OnStatusText(std::u16string_view text) override;
    void OnTitleChanged(std::u16string_view title) override;
    void OnAlert(std::u16string_view text) override;
    [[nodiscard]] HRESULT OnShowBrowserBar(const CLSID& clsid, bool show) override;
    void OnQuit(BrowserC& browser) override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FillToolbarsMenu();

    BrowserApp& m_app;
    ComPtr<BrowserC> m_browser;
    QLineEdit* m_address = nullptr;
    RebarWidget* m_rebar = nullptr;
    PageView* m_view = nullptr;
    QMenu* m_toolbarsMenu = nullptr;
    std::unique_ptr<BandHost> m_bands;
    TypedUrlHistory m_typedUrls;
    bool m_closing = false;
};

}  // namespace lumexo::host
