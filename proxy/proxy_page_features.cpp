#include "proxy/proxy_page_features.h"

#include "options/page_helpers.h"
#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "toolband/module_path.h"

namespace lumexo {

ProxyPageFeaturesC::ProxyPageFeaturesC() = default;
ProxyPageFeaturesC::~ProxyPageFeaturesC() = default;

void ProxyPageFeaturesC::SetUp(const ProxyFeaturesSetUp& setUp) {
    m_options = std::make_unique<OptionsC>(setUp.productKey, ModulePath(),
                                           std::u16string(kProxiesPageName));
    m_options->AddOption(kProxyTestPageOption, InFile::kNo, OptionType::kString,
                         OptionValueC(std::u16string()), true);
    m_options->AddOption(kProxyTimeOutOption, InFile::kNo, OptionType::kInt, OptionValueC(0), true);
}

void ProxyPageFeaturesC::ShowPage(IWebBrowser2* browser) {
    if (m_options)
        m_options->ShowPage(browser, false);
}

bool ProxyPageFeaturesC::IsOnPage(std::u16string_view url) {
    return m_options && m_options->IsOnPage(url);
}

void ProxyPageFeaturesC::CommitPage(IWebBrowser2* browser) {
    if (m_options)
        m_options->CommitPage(browser);
}

bool ProxyPageFeaturesC::HandleEventUrl(IWebBrowser2* browser,
                                        HWND frame,
                                        std::u16string_view url) {
    return m_options &&
           m_options->HandleEventUrl(browser, frame, url, nullptr, GoBackOnOk::kYes, std::nullopt);
}

void ProxyPageFeaturesC::Tick(IWebBrowser2*) {}

bool ProxyPageFeaturesC::FillPageIfNeeded(IWebBrowser2* browser) {
    if (!m_options)
        return false;
    const HtmlElement* timeout = FindTextInput(browser, kProxyTimeOutOption);
    if (!timeout || IntegerOfText(timeout->Value().value_or(u"")) != 0)
        return false;
    m_options->RenderPage(browser);
    return true;
}

void ProxyPageFeaturesC::StopWatching() {}
void ProxyPageFeaturesC::ReloadList() {}
void ProxyPageFeaturesC::OnProxyChosen(std::u16string_view) {}
void ProxyPageFeaturesC::Harvest(IWebBrowser2*, HWND) {}

}  // namespace lumexo
