#include "pagetools/cookies/cookie_tools.h"

#include "pagetools/cookies/cookie_jar.h"
#include "pagetools/cookies/dlg_edit_cookie.h"
#include "platform/browser/web_browser.h"

namespace lumexo {

std::optional<std::u16string> CookiePreviewText(IWebBrowser2* browser, CookieJarI& jar) {
    std::u16string url;
    if (!browser || FAILED(browser->get_LocationURL(&url)))
        return std::nullopt;
    std::optional<std::u16string> cookies = jar.Get(url);
    if (!cookies || cookies->empty())
        return std::u16string(kNoCookiesPreview);
    return std::u16string(kCookiePreviewPrefix) + *cookies;
}

CookieToolsC::CookieToolsC() : m_jar(BrowserCookieJar()) {}

std::optional<std::u16string> CookieToolsC::PreviewText(IWebBrowser2* browser) {
    return CookiePreviewText(browser, m_jar);
}

void CookieToolsC::Edit(IWebBrowser2* browser, HWND frame) {
    DlgEditCookieC dialog(browser, frame, m_jar);
    // Whatever the outcome, the caller shows the store's state afterwards.
    (void)dialog.DoModal();
}

}  // namespace lumexo
