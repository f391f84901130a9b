#pragma once
// The cookie feature of the product: the Cookie Window's text and the cookie editor, over the
// browser's cookie store. User-interface thread only.

#include "pagetools/cookie_tools.h"

namespace lumexo {

class CookieJarI;

inline constexpr std::u16string_view kCookiePreviewPrefix = u"Cookie: ";
inline constexpr std::u16string_view kNoCookiesPreview = u"Cookie: (none)";

// "Cookie: " and the cookie text the browser sends for its location, or "Cookie: (none)";
// nothing when the location cannot be had.
std::optional<std::u16string> CookiePreviewText(IWebBrowser2* browser, CookieJarI& jar);

class CookieToolsC final : public CookieToolsI {
  public:
    // Over the browser's cookie store.
    CookieToolsC();
    explicit CookieToolsC(CookieJarI& jar) : m_jar(jar) {}

    std::optional<std::u16string> PreviewText(IWebBrowser2* browser) override;
    // Runs the cookie editor modally for `browser` over `frame`.
    void Edit(IWebBrowser2* browser, HWND frame) override;

  private:
    CookieJarI& m_jar;
};

}  // namespace lumexo
