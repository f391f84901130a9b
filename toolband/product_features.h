#pragma once
// The entry points of the product's features as the product context and its commands call
// them. Each group belongs to the feature that implements it (the proxies page and proxy
// manager, proxy selection and harvesting, the security level, page details, the cookie
// preview and editor, the typed-URL, visited-URL, cache and AutoFill editors). The context
// holds one implementation, or none while those features are not part of the build: then
// every entry point is skipped and the command that reaches it does nothing.
//
// All calls arrive on the browser window's user-interface thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"
#include "platform/ui/hwnd.h"
#include "toolband/browser_forward.h"

namespace lumexo {

class CommandC;
class ContextC;

class ProductFeaturesI {
  public:
    virtual ~ProductFeaturesI() = default;

    // Proxies page, proxy manager and registry watcher.
    // Creates the proxy manager, the options container of the page with the proxy list, fills
    // the select-proxy command and starts watching the browser's proxy settings.
    virtual void SetUpProxyPart(ContextC& context) = 0;
    // Shows the proxies page in the browser.
    virtual void ShowProxyPage(IWebBrowser2* browser) = 0;
    // Whether `url` is the proxies page or one of its event URLs.
    virtual bool IsOnProxyPage(std::u16string_view url) = 0;
    // Saves the edits made in the shown page.
    virtual void CommitProxyPage(IWebBrowser2* browser) = 0;
    // Dispatches an event URL of the page; true when the URL was consumed.
    virtual bool HandleEventUrl(IWebBrowser2* browser, HWND frame, std::u16string_view url) = 0;
    // One tick of the proxy manager: queued tests started, changed cells redrawn.
    virtual void TickProxies(IWebBrowser2* browser) = 0;
    // Fills the shown page when it still needs it; true when the tick timer should run.
    virtual bool FillProxyPageIfNeeded(IWebBrowser2* browser) = 0;
    // The context stops being the proxy manager's watcher.
    virtual void StopWatchingProxies() = 0;
    // The user chose a line of the Select Proxy combo box.
    virtual void OnProxyChosen(std::u16string_view text) = 0;
    // Collects the host-and-port texts of the current page into the proxy list.
    virtual void HarvestProxies(IWebBrowser2* browser, HWND frame) = 0;

    // Security level of the Internet zone: the current level (0 to 3), or nothing when it
    // cannot be read; Step moves it on (0 → 2, 1 → 0, 2 or 3 → 1).
    virtual std::optional<int> SecurityLevel() = 0;
    virtual bool StepSecurityLevel() = 0;

    // Page details: the items of the current page in `command`, the chosen line, the view
    // mode switched.
    virtual void RefreshPageDetails(CommandC& command, IWebBrowser2* browser) = 0;
    virtual void OnPageDetailChosen(CommandC& command, std::u16string_view text) = 0;
    virtual void SwitchDetailMode(CommandC& pageDetails) = 0;

    // Cookies: the cookie text of the current page, and the cookie editor.
    virtual std::optional<std::u16string> CookiePreviewText(IWebBrowser2* browser) = 0;
    virtual void EditCookie(IWebBrowser2* browser, HWND frame) = 0;

    // The editors, each over `window`, for the product root and key where they store values.
    virtual void EditTypedUrls(HWND window, HKEY root, std::u16string_view key) = 0;
    virtual void CheckTypedUrlsEdit(HWND window, HKEY root, std::u16string_view key) = 0;
    virtual void EditVisitedUrls(HWND window) = 0;
    virtual void EditCache(HWND window) = 0;
    virtual void EditAutoFill(HWND window, HKEY root, std::u16string_view key) = 0;
};

// The features built into the product, made by the library that implements them.
std::unique_ptr<ProductFeaturesI> CreateProductFeatures();

}  // namespace lumexo
