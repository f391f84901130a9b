#pragma once
// The product's context: one per browser window, embedded in the band object. It names the
// product's layout (a resource of the module), where the user's copy is stored (under the
// product key in the per-user root) and the band's class; creates and registers the fifteen
// product commands before the layout is built; receives the browser's events from the band
// object and hands them on; and offers the actions behind the Home, Help and About commands
// and the one-second tick timer of the proxies page. The features behind the other commands
// are reached through their own interfaces (ProductFeatures), each of which may be missing.
// User-interface thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/ui/thread_timer.h"
#include "proxy/registry_notify.h"
#include "toolband/layout/tool_band_context.h"
#include "toolband/product/product_features.h"

namespace lumexo {

class CommandC;
class ComboBrowserCmdC;
class SecurityLevelCmdC;

inline constexpr std::u16string_view kProductKey =
    u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
inline constexpr std::u16string_view kDisabledCommandsValue = u"DisabledCommands";
inline constexpr std::u16string_view kHomePageUrl = u"http://www.orvane.com/";
inline constexpr std::u16string_view kHelpUrl = u"http://www.orvane.com/lumexo12help/help_toc.htm";
inline constexpr std::u16string_view kAboutPageName = u"about.htm";
inline constexpr std::u16string_view kAboutDialogFeatures =
    u"dialogHeight:155px;dialogWidth:338px;status=no;help=off";
inline constexpr std::u16string_view kBrowserDocumentWindowClass = u"Internet Explorer_Server";
inline constexpr std::uint32_t kTickIntervalMs = 1000;
// The values whose changes the context follows, besides "SecurityLevel".
inline constexpr std::u16string_view kProxyListValue = u"ProxyList";
inline constexpr std::u16string_view kProxyServerValue = u"ProxyServer";
inline constexpr std::u16string_view kProxyEnableValue = u"ProxyEnable";

class ContextC final : public ToolBandContextC,
                       public ProxyWatcherI,
                       public RegistryNotifyHandlerI {
  public:
    // Opens the per-user root (GetWritableUserRoot). `timers` drive the tick timer.
    explicit ContextC(TimerService& timers = SystemTimerService());
    // Deletes the features, closes the product root, then the generic context goes (the built-in
    // set with every command, the browser released).
    ~ContextC() override;

    // RegistryNotifyHandlerI: the stored list, the browser's proxy or the stored security level
    // changed (in this window, another one or another program): reloads the list, refreshes the
    // Select Proxy combo box and the security level button.
    void OnRegistryChanged(HKEY root, std::u16string_view subKey) override;

    // CommandContainerI.
    std::u16string GetLayoutUrl() const override;
    LayoutStorage GetLayoutStorage() const override;
    std::string GetBandClsid() const override;

    // Creates and registers the product commands, enables the proxy selector, sets up the
    // proxy part and fills the cookie preview.
    void OnBeforeLoad() override;
    // Stops the tick timer, commits the proxies page when it is shown, stops watching the
    // proxies, then the generic teardown (plug-ins told, controls removed, plug-ins unloaded).
    void OnQuit() override;

    // ProxyWatcherI: a changed list is saved with the page's other options.
    void OnListChanged() override;
    void OnCurrentProxyChanged() override {}

    // Browser events, from the band object. OnBeforeNavigate answers true to cancel.
    [[nodiscard]] bool OnBeforeNavigate(const std::u16string* url);
    void OnNavigateComplete();
    void OnDocumentComplete();
    void OnDownloadComplete();

    // Actions of the product commands.
    void GoHome();
    void ShowHelp();
    // The about page as a modal HTML dialog over the frame window; nothing when the dialog
    // function cannot be loaded.
    void ShowAbout();
    void ShowProxyPage();
    void OnProxyChosen(std::u16string_view text);
    // Enables the select-proxy command; with `focusBrowser` gives the keyboard focus to the
    // browser's document window (class "Internet Explorer_Server", two levels under the frame
    // window) when there is one.
    void EnableProxySelector(bool focusBrowser);
    void StartTickTimer();
    void StopTickTimer();
    bool IsTickTimerRunning() const { return m_tickTimer.IsActive(); }
    void ClearCookiePreview();
    void RefreshCookiePreview();
    // Attach(this, browser, frame window), then AddCommand to the built-in set. Answers the
    // command as registered, or null when the set refused it (a name taken).
    CommandC* RegisterCommand(std::unique_ptr<CommandC> command);

    // The features behind the commands, given by the module before the band is sited.
    void SetFeatures(ProductFeatures features) { m_features = std::move(features); }
    ProxyFeaturesI* proxies() const { return m_features.proxies.get(); }
    SecurityI* security() const { return m_features.security.get(); }
    PageDetailsI* pageDetails() const { return m_features.pageDetails.get(); }
    CookieToolsI* cookies() const { return m_features.cookies.get(); }
    EditorsI* editors() const { return m_features.editors.get(); }

    HKEY productRoot() const { return m_productRoot.Get(); }
    std::u16string_view productKey() const { return kProductKey; }
    bool isPageShown() const { return m_pageShown; }
    bool isNavigationCompleted() const { return m_navigationCompleted; }
    CommandC* selectProxyCommand() const { return m_selectProxy; }
    CommandC* cookiePreviewCommand() const { return m_cookiePreview; }
    ComboBrowserCmdC* pageDetailsCommand() const { return m_pageDetails; }
    SecurityLevelCmdC* securityLevelCommand() const { return m_securityLevel; }

  private:
    void Navigate(std::u16string_view url);

    ScopedHKey m_productRoot;  // declared first: closed after everything that uses it
    TimerService& m_timers;
    // Made first in OnBeforeLoad and gone before the features its handler reaches.
    std::unique_ptr<RegistryNotifyI> m_registryNotify;
    ProductFeatures m_features;
    CommandC* m_selectProxy = nullptr;
    CommandC* m_cookiePreview = nullptr;
    ComboBrowserCmdC* m_pageDetails = nullptr;
    SecurityLevelCmdC* m_securityLevel = nullptr;
    bool m_pageShown = false;
    bool m_navigationCompleted = false;
    bool m_rendering = false;
    ThreadTimer m_tickTimer;
};

}  // namespace lumexo
