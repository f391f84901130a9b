#include "proxy/proxy_page_features.h"

#include "options/page_helpers.h"
#include "platform/base/text.h"
#include "platform/html/html_element.h"
#include "proxy/dlg_add_proxy.h"
#include "toolband/module_path.h"

namespace lumexo {

ProxyPageFeaturesC::ProxyPageFeaturesC(AddProxyDialogRunner runAddDialog)
    : m_runAddDialog(runAddDialog ? std::move(runAddDialog) : RunAddProxyDialog) {}

ProxyPageFeaturesC::~ProxyPageFeaturesC() {
    StopWatching();
    if (m_manager)
        m_manager->SetPageCells(nullptr);
    m_options.reset();
}

void ProxyPageFeaturesC::SetUp(const ProxyFeaturesSetUp& setUp) {
    m_manager = std::make_unique<ProxyManagerC>();
    // Without what harvesting needs the list itself still works.
    (void)m_manager->Init();
    m_options = std::make_unique<OptionsC>(setUp.productKey, ModulePath(),
                                           std::u16string(kProxiesPageName));
    m_options->AddOption(kProxyTestPageOption, InFile::kNo, OptionType::kString,
                         OptionValueC(std::u16string()), true);
    m_options->AddOption(kProxyTimeOutOption, InFile::kNo, OptionType::kInt, OptionValueC(0), true);
    auto list = std::make_unique<ProxyListC>(m_options.get(), m_manager.get(), setUp.ownerWindow,
                                             m_runAddDialog);
    m_manager->SetPageCells(list.get());
    m_options->AddOptionObject(kProxyListOption, std::move(list), true);
    m_watcher = setUp.watcher;
    if (m_watcher)
        m_manager->AddWatcher(m_watcher);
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

void ProxyPageFeaturesC::Tick(IWebBrowser2* browser) {
    if (m_manager)
        m_manager->Tick(browser);
}

bool ProxyPageFeaturesC::FillPageIfNeeded(IWebBrowser2* browser) {
    if (!m_options)
        return false;
    const HtmlElement* timeout = FindTextInput(browser, kProxyTimeOutOption);
    if (!timeout || IntegerOfText(timeout->Value().value_or(u"")) != 0)
        return false;
    if (m_watcher)
        m_manager->RemoveWatcher(m_watcher);
    m_options->RenderPage(browser);
    if (m_watcher)
        m_manager->AddWatcher(m_watcher);
    return true;
}

void ProxyPageFeaturesC::StopWatching() {
    if (m_manager && m_watcher)
        m_manager->RemoveWatcher(m_watcher);
}

void ProxyPageFeaturesC::ReloadList() {}
void ProxyPageFeaturesC::OnProxyChosen(std::u16string_view) {}
void ProxyPageFeaturesC::Harvest(IWebBrowser2*, HWND) {}

}  // namespace lumexo
