#pragma once
// The product features behind the proxies page: the options container of "proxies.htm" with
// its two test options, shown by Lumexo.ProxyMgr, filled when its download completes, given
// every "res:" navigation to dispatch, and committed when the user leaves it. The proxy list
// and manager, the Select Proxy combo box and the other features are not part of this build
// yet: their entry points do nothing and answer "nothing".
//
// User-interface thread of the browser window only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "options/options.h"
#include "toolband/product_features.h"

namespace lumexo {

inline constexpr std::u16string_view kProxiesPageName = u"proxies.htm";
inline constexpr std::u16string_view kProxyTestPageOption = u"ProxyTestPage";
inline constexpr std::u16string_view kProxyTimeOutOption = u"ProxyTimeOut";

class ProxyPageFeaturesC final : public ProductFeaturesI {
  public:
    ProxyPageFeaturesC();
    ~ProxyPageFeaturesC() override;

    // The container, once SetUpProxyPart made it.
    OptionsC* options() const { return m_options.get(); }

    // Creates the container of "proxies.htm" under the product key, its page base the module's
    // path, with "ProxyTestPage" (text, empty) and "ProxyTimeOut" (seconds, 0) loaded from the
    // registry.
    void SetUpProxyPart(ContextC& context) override;
    void ShowProxyPage(IWebBrowser2* browser) override;
    bool IsOnProxyPage(std::u16string_view url) override;
    void CommitProxyPage(IWebBrowser2* browser) override;
    bool HandleEventUrl(IWebBrowser2* browser, HWND frame, std::u16string_view url) override;
    void TickProxies(IWebBrowser2* browser) override;
    // Renders the page while its "ProxyTimeOut" field is empty or reads 0 (a page not filled
    // yet); true when it rendered.
    bool FillProxyPageIfNeeded(IWebBrowser2* browser) override;
    void StopWatchingProxies() override;
    void OnProxyChosen(std::u16string_view text) override;
    void HarvestProxies(IWebBrowser2* browser, HWND frame) override;
    std::optional<int> SecurityLevel() override;
    bool StepSecurityLevel() override;
    void RefreshPageDetails(CommandC& command, IWebBrowser2* browser) override;
    void OnPageDetailChosen(CommandC& command, std::u16string_view text) override;
    void SwitchDetailMode(CommandC& pageDetails) override;
    std::optional<std::u16string> CookiePreviewText(IWebBrowser2* browser) override;
    void EditCookie(IWebBrowser2* browser, HWND frame) override;
    void EditTypedUrls(HWND window, HKEY root, std::u16string_view key) override;
    void CheckTypedUrlsEdit(HWND window, HKEY root, std::u16string_view key) override;
    void EditVisitedUrls(HWND window) override;
    void EditCache(HWND window) override;
    void EditAutoFill(HWND window, HKEY root, std::u16string_view key) override;

  private:
    std::unique_ptr<OptionsC> m_options;
};

}  // namespace lumexo
