#pragma once
// A browser host that shows nothing, for option tests that drive a real engine browser.

#include "host/engine/browser.h"

namespace lumexo::test {

class QuietHost final : public host::BrowserHostI {
  public:
    void OnDocumentChanged(host::BrowserC&) override {}
    void OnStatusText(std::u16string_view) override {}
    void OnTitleChanged(std::u16string_view) override {}
    void OnAlert(std::u16string_view) override {}
    HRESULT OnShowBrowserBar(const CLSID&, bool) override { return S_OK; }
    void OnQuit(host::BrowserC&) override {}
};

}  // namespace lumexo::test
