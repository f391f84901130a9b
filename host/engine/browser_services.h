#pragma once
// What the browser windows of one process share: the HTTP client (one Internet session with
// the profile's proxy settings), the history store, and which window is the active one.
// User-interface thread only.

#include <memory>

#include "host/engine/http_client.h"
#include "host/engine/url_loader.h"

namespace lumexo {
class UrlHistoryStg;
}

namespace lumexo::host {

class BrowserC;

class BrowserServices {
  public:
    BrowserServices();
    ~BrowserServices();
    BrowserServices(const BrowserServices&) = delete;
    BrowserServices& operator=(const BrowserServices&) = delete;

    LoadContext Loading() { return LoadContext{&m_http}; }
    // The profile's history store, the one of the process; null when it cannot be opened.
    UrlHistoryStg* History();

    // Makes `browser` the active window: the one that was active is told it is no longer
    // (WindowStateChanged with no flags), the new one that it is (flags 3). Nothing happens
    // when it already is the active one.
    void Activate(BrowserC* browser);
    // A window goes away; when it was the active one, none is.
    void Forget(BrowserC* browser);
    BrowserC* ActiveBrowser() const { return m_active; }

  private:
    HttpClient m_http;
    std::shared_ptr<UrlHistoryStg> m_history;
    bool m_historyOpened = false;
    BrowserC* m_active = nullptr;
};

}  // namespace lumexo::host
