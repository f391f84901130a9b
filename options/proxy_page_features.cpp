/*
 * Ties one options container, the one for the proxies page, to the calls a browser window makes on
 * its product features. SetUpProxyPart has to run first: until it has made the container, the page
 * methods do nothing or answer false. After that, showing, committing, rendering and event
 * dispatch are all handed to the container, and this class adds only the test of whether the page
 * still needs filling.
 */
#include "options/proxy_page_features.h"

#include "options/page_helpers.h"
#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "toolband/context.h"
#include "toolband/module_path.h"

namespace lumexo {

std::unique_ptr<ProductFeaturesI> CreateProductFeatures() {
    return std::make_unique<ProxyPageFeaturesC>();
}

ProxyPageFeaturesC::ProxyPageFeaturesC() = default;
ProxyPageFeaturesC::~ProxyPageFeaturesC() = default;

void ProxyPageFeaturesC::SetUpProxyPart(ContextC& context) {
    // A second call replaces the container, and a pointer taken earlier from options() is then no
    // longer valid.
    m_options = std::make_unique<OptionsC>(std::u16string(context.productKey()), ModulePath(),
                                           std::u16string(kProxiesPageName));
    // InFile::kNo keeps both options out of the options file.
    m_options->AddOption(kProxyTestPageOption, InFile::kNo, OptionType::kString,
                         OptionValueC(std::u16string()), true);
    m_options->AddOption(kProxyTimeOutOption, InFile::kNo, OptionType::kInt, OptionValueC(0), true);
}

void ProxyPageFeaturesC::ShowProxyPage(IWebBrowser2* browser) {
    if (m_options)
        m_options->ShowPage(browser, false);
}

bool ProxyPageFeaturesC::IsOnProxyPage(std::u16string_view url) {
    return m_options && m_options->IsOnPage(url);
}

void ProxyPageFeaturesC::CommitProxyPage(IWebBrowser2* browser) {
    if (m_options)
        m_options->CommitPage(browser);
}

bool ProxyPageFeaturesC::HandleEventUrl(IWebBrowser2* browser,
                                        HWND frame,
                                        std::u16string_view url) {
    return m_options &&
           m_options->HandleEventUrl(browser, frame, url, nullptr, GoBackOnOk::kYes, std::nullopt);
}

void ProxyPageFeaturesC::TickProxies(IWebBrowser2*) {}

bool ProxyPageFeaturesC::FillProxyPageIfNeeded(IWebBrowser2* browser) {
    if (!m_options)
        return false;
    const HtmlElement* timeout = FindTextInput(browser, kProxyTimeOutOption);
    // A missing value is read as empty text, which counts as 0 like an unfilled field. No such
    // field means the browser shows no page to fill. A field reading 30, say, is left alone, so a
    // filled page is not rendered again.
    if (!timeout || IntegerOfText(timeout->Value().value_or(u"")) != 0)
        return false;
    m_options->RenderPage(browser);
    return true;
}

void ProxyPageFeaturesC::StopWatchingProxies() {}
void ProxyPageFeaturesC::OnProxyChosen(std::u16string_view) {}
void ProxyPageFeaturesC::HarvestProxies(IWebBrowser2*, HWND) {}

std::optional<int> ProxyPageFeaturesC::SecurityLevel() {
    // No value means there is no level to report, which differs from a level of 0.
    return std::nullopt;
}

bool ProxyPageFeaturesC::StepSecurityLevel() {
    return false;
}

void ProxyPageFeaturesC::RefreshPageDetails(CommandC&, IWebBrowser2*) {}
void ProxyPageFeaturesC::OnPageDetailChosen(CommandC&, std::u16string_view) {}
void ProxyPageFeaturesC::SwitchDetailMode(CommandC&) {}

std::optional<std::u16string> ProxyPageFeaturesC::CookiePreviewText(IWebBrowser2*) {
    // No value, as distinct from a preview that is empty text.
    return std::nullopt;
}

void ProxyPageFeaturesC::EditCookie(IWebBrowser2*, HWND) {}
void ProxyPageFeaturesC::EditTypedUrls(HWND, HKEY, std::u16string_view) {}
void ProxyPageFeaturesC::CheckTypedUrlsEdit(HWND, HKEY, std::u16string_view) {}
void ProxyPageFeaturesC::EditVisitedUrls(HWND) {}
void ProxyPageFeaturesC::EditCache(HWND) {}
void ProxyPageFeaturesC::EditAutoFill(HWND, HKEY, std::u16string_view) {}

}  // namespace lumexo
