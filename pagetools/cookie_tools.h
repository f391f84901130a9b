#pragma once
// The cookie preview's text and the cookie editor, as the product context reaches them. The
// context holds one and skips these calls while it has none.
//
// User-interface thread of the browser window only.

#include <optional>
#include <string>

#include "platform/ui/hwnd.h"
#include "toolband/engine/browser_forward.h"

namespace lumexo {

class CookieToolsI {
  public:
    virtual ~CookieToolsI() = default;
    // The cookie text of the page shown in `browser`, or nothing when there is none to show.
    virtual std::optional<std::u16string> PreviewText(IWebBrowser2* browser) = 0;
    // Opens the cookie editor for the page shown in `browser`, over `frame`.
    virtual void Edit(IWebBrowser2* browser, HWND frame) = 0;
};

}  // namespace lumexo
