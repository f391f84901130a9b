#include "host/engine/browser_services.h"

#include "host/engine/browser.h"
#include "platform/urlmon/url_history.h"

namespace lumexo::host {

BrowserServices::BrowserServices() = default;
BrowserServices::~BrowserServices() = default;

UrlHistoryStg* BrowserServices::History() {
    if (!m_historyOpened) {
        m_historyOpened = true;
        m_history = UrlHistoryStg::SharedForProfile();
    }
    return m_history.get();
}

void BrowserServices::Activate(BrowserC* browser) {
    if (browser == m_active)
        return;
    BrowserC* previous = m_active;
    m_active = browser;
    if (previous)
        previous->RaiseWindowState(WindowActivity::kInactive);
    if (browser)
        browser->RaiseWindowState(WindowActivity::kActive);
}

void BrowserServices::Forget(BrowserC* browser) {
    if (m_active == browser)
        m_active = nullptr;
}

}  // namespace lumexo::host
