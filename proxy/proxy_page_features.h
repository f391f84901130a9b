#pragma once
// The product features behind the proxies page: the proxy manager and the options container of
// "proxies.htm" with its two test options and the proxy list, shown by Lumexo.ProxyMgr, filled
// when its download completes, given every "res:" navigation to dispatch, ticked while shown,
// and committed when the user leaves it.
//
// User-interface thread of the browser window only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "options/options.h"
#include "proxy/proxy_features.h"
#include "proxy/proxy_list.h"
#include "proxy/proxy_manager.h"

namespace lumexo {

inline constexpr std::u16string_view kProxiesPageName = u"proxies.htm";
inline constexpr std::u16string_view kProxyTestPageOption = u"ProxyTestPage";
inline constexpr std::u16string_view kProxyTimeOutOption = u"ProxyTimeOut";

class ProxyPageFeaturesC final : public ProxyFeaturesI {
  public:
    // `runAddDialog` asks for a proxy by hand, `runFileDialog` for the file of an import or
    // export; the product's dialogs when none is given.
    explicit ProxyPageFeaturesC(AddProxyDialogRunner runAddDialog = {},
                                ProxyFileDialogRunner runFileDialog = {});
    ~ProxyPageFeaturesC() override;

    // The container and the manager, once SetUp made them.
    OptionsC* options() const { return m_options.get(); }
    ProxyManagerC* manager() const { return m_manager.get(); }

    // Creates the manager and the container of "proxies.htm" under the product key, its page
    // base the module's path, with "ProxyTestPage" (text, empty), "ProxyTimeOut" (seconds, 0)
    // and "ProxyList" loaded from the registry; then the watcher hears of the manager.
    void SetUp(const ProxyFeaturesSetUp& setUp) override;
    bool ShowPage(IWebBrowser2* browser) override;
    bool IsOnPage(const EventUrl& url) override;
    void CommitPage(IWebBrowser2* browser) override;
    bool HandleEventUrl(IWebBrowser2* browser, HWND frame, const EventUrl& url) override;
    void Tick(IWebBrowser2* browser) override;
    // Renders the page while its "ProxyTimeOut" field is empty or reads 0 (a page not filled
    // yet); true when it rendered.
    bool FillPageIfNeeded(IWebBrowser2* browser) override;
    void StopWatching() override;
    // Loads "ProxyList" again with the watcher detached (so that the load is not saved back)
    // when another window or program stored a list other than this window's last one, then
    // refreshes the Select Proxy combo box.
    void ReloadList() override;
    // Applies the chosen line; while the browser shows the proxies page its check mark follows.
    void OnProxyChosen(IWebBrowser2* browser, std::u16string_view text) override;
    // Harvests with the watcher detached, then saves the list once and refreshes the combo box.
    void Harvest(IWebBrowser2* browser, HWND frame) override;

  private:
    void RefreshCombo();
    // The stored list as it is now, and as this window last saved or loaded it.
    std::optional<std::u16string> StoredList() const;
    void NoteStoredList();

    AddProxyDialogRunner m_runAddDialog;
    ProxyFileDialogRunner m_runFileDialog;
    ProxyWatcherI* m_watcher = nullptr;
    CommandC* m_selectProxy = nullptr;
    std::optional<std::u16string> m_lastStoredList;
    // Declared before the container, whose proxy list refers to it, so that it goes last.
    std::unique_ptr<ProxyManagerC> m_manager;
    std::unique_ptr<OptionsC> m_options;
};

}  // namespace lumexo
