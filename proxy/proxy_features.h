#pragma once
// The proxy features as the product context and its commands reach them: the proxies page and
// the proxy manager behind it, the Select Proxy combo box, harvesting, and the reload when the
// stored list or the browser's proxy settings change. The module makes one per browser window
// and hands it to the context, which skips every call while it has none.
//
// User-interface thread of the browser window only.

#include <string>
#include <string_view>

#include "options/page_helpers.h"
#include "platform/registry/registry.h"
#include "platform/ui/hwnd.h"
#include "proxy/proxy_watcher.h"
#include "toolband/engine/browser_forward.h"

namespace lumexo {

class CommandC;

// Where the product keeps its values, the command whose combo box lists the proxies, who is
// told of changes of the list (the context, which saves it) and the window that owns dialogs.
struct ProxyFeaturesSetUp {
    HKEY productRoot = kNullHKey;
    std::u16string productKey;
    CommandC* selectProxy = nullptr;
    ProxyWatcherI* watcher = nullptr;
    HWND ownerWindow = nullptr;
};

class ProxyFeaturesI {
  public:
    virtual ~ProxyFeaturesI() = default;

    // Creates the proxy manager and the options container of the page and fills the
    // select-proxy command. (The context watches the stored values and calls ReloadList.)
    virtual void SetUp(const ProxyFeaturesSetUp& setUp) = 0;
    // Shows the proxies page in the browser; false when it could not be shown (no page set up,
    // or the navigation could not be started).
    [[nodiscard]] virtual bool ShowPage(IWebBrowser2* browser) = 0;
    // Whether the navigation URL (cracked once by the caller) is the proxies page or one of its
    // event URLs.
    virtual bool IsOnPage(const EventUrl& url) = 0;
    // Saves the edits made in the shown page.
    virtual void CommitPage(IWebBrowser2* browser) = 0;
    // Dispatches an event URL of the page; true when the URL was consumed.
    virtual bool HandleEventUrl(IWebBrowser2* browser, HWND frame, const EventUrl& url) = 0;
    // One tick of the proxy manager: queued tests started, changed cells redrawn.
    virtual void Tick(IWebBrowser2* browser) = 0;
    // Fills the shown page when it still needs it, with the watcher detached so that loading
    // the list does not save it back; true when the tick timer should run.
    virtual bool FillPageIfNeeded(IWebBrowser2* browser) = 0;
    // The watcher given at set-up stops hearing of the proxy manager.
    virtual void StopWatching() = 0;
    // The stored list or the browser's proxy changed, possibly in another window or program:
    // reloads the list from the registry without saving it back and refreshes the Select Proxy
    // combo box.
    virtual void ReloadList() = 0;
    // The user chose a line of the Select Proxy combo box in the window of `browser`.
    virtual void OnProxyChosen(IWebBrowser2* browser, std::u16string_view text) = 0;
    // Collects the host-and-port texts of the current page into the proxy list (asking first),
    // saves the list once and refreshes the Select Proxy combo box.
    virtual void Harvest(IWebBrowser2* browser, HWND frame) = 0;
};

}  // namespace lumexo
