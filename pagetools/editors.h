#pragma once
// The editors of the browser's stores and the toolbar's AutoFill values, as the product's
// commands open them. The product context holds one and skips these calls while it has none.
//
// User-interface thread of the browser window only.

#include <string_view>

#include "platform/registry/registry.h"
#include "platform/ui/hwnd.h"
#include "toolband/engine/browser_forward.h"

namespace lumexo {

class EditorsI {
  public:
    virtual ~EditorsI() = default;
    // The typed URLs, over `window`; `root` and `key` are the product's values.
    virtual void EditTypedUrls(HWND window, HKEY root, std::u16string_view key) = 0;
    // Opens the typed-URL editor when an edit was requested before a restart.
    virtual void CheckTypedUrlsEdit(HWND window, HKEY root, std::u16string_view key) = 0;
    // The history over `window`; its Go button sends `browser` (may be null) to an address.
    // Returns when the editor closes.
    virtual void EditVisitedUrls(HWND window, IWebBrowser2* browser) = 0;
    virtual void EditCache(HWND window) = 0;
    virtual void EditAutoFill(HWND window, HKEY root, std::u16string_view key) = 0;
};

}  // namespace lumexo
