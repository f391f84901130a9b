#pragma once
// The product features behind the proxies page: the options container of "proxies.htm" with
// its two test options, shown by Lumexo.ProxyMgr, filled when its download completes, given
// every "res:" navigation to dispatch, and committed when the user leaves it.
//
// User-interface thread of the browser window only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "options/options.h"
#include "proxy/proxy_features.h"

namespace lumexo {

inline constexpr std::u16string_view kProxiesPageName = u"proxies.htm";
inline constexpr std::u16string_view kProxyTestPageOption = u"ProxyTestPage";
inline constexpr std::u16string_view kProxyTimeOutOption = u"ProxyTimeOut";

class ProxyPageFeaturesC final : public ProxyFeaturesI {
  public:
    ProxyPageFeaturesC();
    ~ProxyPageFeaturesC() override;

    // The container, once SetUpProxyPart made it.
    OptionsC* options() const { return m_options.get(); }

    // Creates the container of "proxies.htm" under the product key, its page base the module's
    // path, with "ProxyTestPage" (text, empty) and "ProxyTimeOut" (seconds, 0) loaded from the
    // registry.
    void SetUp(const ProxyFeaturesSetUp& setUp) override;
    void ShowPage(IWebBrowser2* browser) override;
    bool IsOnPage(std::u16string_view url) override;
    void CommitPage(IWebBrowser2* browser) override;
    bool HandleEventUrl(IWebBrowser2* browser, HWND frame, std::u16string_view url) override;
    void Tick(IWebBrowser2* browser) override;
    // Renders the page while its "ProxyTimeOut" field is empty or reads 0 (a page not filled
    // yet); true when it rendered.
    bool FillPageIfNeeded(IWebBrowser2* browser) override;
    void StopWatching() override;
    void ReloadList() override;
    void OnProxyChosen(std::u16string_view text) override;
    void Harvest(IWebBrowser2* browser, HWND frame) override;

  private:
    std::unique_ptr<OptionsC> m_options;
};

}  // namespace lumexo
