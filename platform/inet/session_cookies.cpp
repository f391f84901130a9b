#include "platform/inet/session_cookies.h"

#include <memory>
#include <mutex>

#include "platform/base/trace_log.h"
#include "platform/inet/cookie_store.h"
#include "platform/inet/proxy_settings.h"

namespace lumexo::inet {

void WatchEndOfBrowserSession() {
    static std::once_flag once;
    std::call_once(once, [] {
        AddSettingsObserver([](DWORD option) {
            if (option != INTERNET_OPTION_END_BROWSER_SESSION)
                return;
            // A store that cannot be opened has no session cookies to drop.
            if (std::unique_ptr<CookieStore> store = CookieStore::ForProfile();
                store && !store->DropSessionCookies())
                Trace(u"session cookies not dropped");
        });
    });
}

}  // namespace lumexo::inet
