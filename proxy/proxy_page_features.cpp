/*
 * Ties one proxy manager to the options container of the proxies page and to an outside watcher.
 * SetUp has to come first; until then events are ignored or answered with false. m_lastStoredList
 * remembers what this window last saved or loaded, which lets ReloadList tell a foreign change
 * from its own. Reloading, rendering and harvesting run with the watcher detached, so that they do
 * not set it off.
 */
#include "proxy/proxy_page_features.h"

#include "options/option_registry.h"
#include "options/page_helpers.h"
#include "platform/base/text.h"
#include "platform/browser/web_browser.h"
#include "platform/html/html_element.h"
#include "proxy/dlg_add_proxy.h"
#include "proxy/proxy_file_dialog.h"
#include "proxy/proxy_selection.h"
#include "toolband/engine/module_path.h"

namespace lumexo {

ProxyPageFeaturesC::ProxyPageFeaturesC(AddProxyDialogRunner runAddDialog,
                                       ProxyFileDialogRunner runFileDialog)
    : m_runAddDialog(runAddDialog ? std::move(runAddDialog) : RunAddProxyDialog),
      m_runFileDialog(runFileDialog ? std::move(runFileDialog) : RunProxyFileDialog) {}

ProxyPageFeaturesC::~ProxyPageFeaturesC() {
    StopWatching();
    // The page cells are the proxy list, which the container destroys below while the manager
    // lives on, so the manager has to drop the pointer first.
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
                         OptionValueC(std::u16string()), LoadNow::kYes);
    m_options->AddOption(kProxyTimeOutOption, InFile::kNo, OptionType::kInt, OptionValueC(0),
                         LoadNow::kYes);
    auto list = std::make_unique<ProxyListC>(m_options.get(), m_manager.get(), setUp.ownerWindow,
                                             m_runAddDialog, m_runFileDialog);
    // Taken before the move below hands the list to the container and leaves this pointer empty.
    m_manager->SetPageCells(list.get());
    m_options->AddOptionObject(kProxyListOption, std::move(list), LoadNow::kYes);
    m_watcher = setUp.watcher;
    // Added only after the stored list has been loaded, so the watcher is not told of entries that
    // were there before.
    if (m_watcher)
        m_manager->AddWatcher(m_watcher);
    m_selectProxy = setUp.selectProxy;
    NoteStoredList();
    RefreshCombo();
}

bool ProxyPageFeaturesC::ShowPage(IWebBrowser2* browser) {
    return m_options && m_options->ShowPage(browser, RenderNow::kNo);
}

bool ProxyPageFeaturesC::IsOnPage(const EventUrl& url) {
    return m_options && m_options->IsOnPage(url);
}

void ProxyPageFeaturesC::CommitPage(IWebBrowser2* browser) {
    if (!m_options)
        return;
    m_options->CommitPage(browser);
    // Without this, ReloadList would take the window's own save for a foreign one and load it over
    // newer measurements.
    NoteStoredList();
}

bool ProxyPageFeaturesC::HandleEventUrl(IWebBrowser2* browser, HWND frame, const EventUrl& url) {
    if (!m_options ||
        !m_options->HandleEventUrl(browser, frame, url, nullptr, GoBackOnOk::kYes, std::nullopt))
        return false;
    NoteStoredList();  // the page's OK button saves
    return true;
}

void ProxyPageFeaturesC::Tick(IWebBrowser2* browser) {
    if (m_manager)
        m_manager->Tick(browser);
}

bool ProxyPageFeaturesC::FillPageIfNeeded(IWebBrowser2* browser) {
    if (!m_options)
        return false;
    const HtmlElement* timeout = FindTextInput(browser, kProxyTimeOutOption);
    // A field reading 30 means the page is filled already. A timeout that really is 0 looks the
    // same as an unfilled page, so each call renders it again.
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

void ProxyPageFeaturesC::RefreshCombo() {
    if (m_manager && m_selectProxy)
        RefreshProxyCombo(*m_manager, *m_selectProxy);
}

std::optional<std::u16string> ProxyPageFeaturesC::StoredList() const {
    return ReadOptionData(m_options->registrySubKey(), kProxyListOption,
                          RegistryReadSize::kGrowable);
}

void ProxyPageFeaturesC::NoteStoredList() {
    if (m_options)
        m_lastStoredList = StoredList();
}

void ProxyPageFeaturesC::ReloadList() {
    if (!m_options || !m_manager)
        return;
    // The list this window stored itself is older than the one it holds (a test may have
    // ended since): loading it would reset the newer measurements.
    std::optional<std::u16string> stored = StoredList();
    if (stored == m_lastStoredList) {
        // An unchanged list does not mean unchanged browser settings, so the selection is still
        // brought up to date.
        RefreshCombo();
        return;
    }
    // Noted before loading, so a value that cannot be loaded is tried once and not again at each
    // call.
    m_lastStoredList = std::move(stored);
    if (m_watcher)
        m_manager->RemoveWatcher(m_watcher);
    if (OptionI* list = m_options->FindOption(kProxyListOption)) {
        // A missing or unreadable value keeps the list as it is.
        (void)list->GetValue().LoadFromRegistry(m_options->registrySubKey(), kProxyListOption);
    }
    if (m_watcher)
        m_manager->AddWatcher(m_watcher);
    RefreshCombo();
}

void ProxyPageFeaturesC::OnProxyChosen(IWebBrowser2* browser, std::u16string_view text) {
    if (!m_manager)
        return;
    // The choice takes effect here, before the browser is looked at. It is empty when the text is
    // no proxy line or its entry is no longer live.
    const std::optional<ProxyChoice> choice = ChooseProxyItem(*m_manager, text);
    if (!choice || !browser)
        return;
    // The combo box itself follows once the registry watch sees the new settings.
    std::u16string location;
    // A null entry, from the no-proxy item, leaves no entry marked.
    if (SUCCEEDED(browser->get_LocationURL(&location)) && IsOnPage(CrackEventUrl(location)))
        m_manager->SetCurrentProxy(browser, choice->entry);
}

void ProxyPageFeaturesC::Harvest(IWebBrowser2* browser, HWND frame) {
    if (!m_manager)
        return;
    if (m_watcher)
        m_manager->RemoveWatcher(m_watcher);
    m_manager->Harvest(frame, browser);
    if (m_watcher)
        m_manager->AddWatcher(m_watcher);
    CommitPage(browser);
    // The detached watcher heard nothing of the harvested entries, so the combo box is refreshed
    // here.
    RefreshCombo();
}

}  // namespace lumexo
