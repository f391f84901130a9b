#include "toolband/product/context.h"

#include <QWidget>

#include "broker/client/broker_client.h"
#include "options/page_helpers.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/browser/web_browser.h"
#include "platform/com/variant.h"
#include "platform/inet/proxy_settings.h"
#include "platform/system/last_error.h"
#include "platform/system/module.h"
#include "platform/ui/html_dialog.h"
#include "platform/ui/window.h"
#include "toolband/engine/module_path.h"
#include "toolband/product/about_cmd.h"
#include "toolband/product/change_detail_cmd.h"
#include "toolband/product/combo_browser_cmd.h"
#include "toolband/product/cookie_preview_cmd.h"
#include "toolband/product/edit_auto_fill_cmd.h"
#include "toolband/product/edit_cache_cmd.h"
#include "toolband/product/edit_cookie_cmd.h"
#include "toolband/product/edit_typed_urls_cmd.h"
#include "toolband/product/edit_visited_urls_cmd.h"
#include "toolband/product/harvest_cmd.h"
#include "toolband/product/help_cmd.h"
#include "toolband/product/home_cmd.h"
#include "toolband/product/product_ids.h"
#include "toolband/product/proxy_mgr_cmd.h"
#include "toolband/product/security_level_cmd.h"
#include "toolband/product/select_proxy_cmd.h"

namespace lumexo {
namespace {

// The first window of `className` among the children of `parent` and their children.
QWidget* FindWindowTwoLevelsDown(QWidget* parent, std::u16string_view className) {
    if (!parent)
        return nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (GetWindowClassName(child) == className)
            return child;
        for (QWidget* grandChild : child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (GetWindowClassName(grandChild) == className)
                return grandChild;
        }
    }
    return nullptr;
}

}  // namespace

ContextC::ContextC(TimerService& timers)
    : m_productRoot(GetWritableUserRoot()), m_timers(timers), m_tickTimer(timers) {}

ContextC::~ContextC() {
    m_tickTimer.Stop();
    m_registryNotify.reset();
    m_features = {};
}

std::u16string ContextC::GetLayoutUrl() const {
    return u"res://" + ModulePath() + u"/ToolBandLayout.xml";
}

LayoutStorage ContextC::GetLayoutStorage() const {
    return {m_productRoot.Get(), std::u16string(kProductKey),
            std::u16string(kDisabledCommandsValue)};
}

std::string ContextC::GetBandClsid() const {
    return std::string(kBandClsidText);
}

CommandC* ContextC::RegisterCommand(std::unique_ptr<CommandC> command) {
    if (!command)
        return nullptr;
    CommandC* registered = command.get();
    registered->Attach(this, browser(), frameWindow());
    if (builtInCommands().AddCommand(std::move(command)))
        return nullptr;  // a command of that name was there first; the refused one is gone
    return registered;
}

void ContextC::OnBeforeLoad() {
    m_registryNotify = std::make_unique<RegistryNotifyC>(m_timers);
    RegisterCommand(std::make_unique<ProxyMgrCmdC>(*this));
    RegisterCommand(std::make_unique<HomeCmdC>(*this));
    RegisterCommand(std::make_unique<AboutCmdC>(*this));
    RegisterCommand(std::make_unique<HelpCmdC>(*this));
    RegisterCommand(std::make_unique<HarvestCmdC>(*this));
    RegisterCommand(std::make_unique<EditTypedUrlsCmdC>(*this));
    RegisterCommand(std::make_unique<EditVisitedUrlsCmdC>(*this));
    RegisterCommand(std::make_unique<EditCacheCmdC>(*this));
    RegisterCommand(std::make_unique<EditCookieCmdC>(*this));
    m_cookiePreview = RegisterCommand(std::make_unique<CookiePreviewCmdC>(*this));
    m_selectProxy = RegisterCommand(std::make_unique<SelectProxyCmdC>(*this));
    m_securityLevel = static_cast<SecurityLevelCmdC*>(
        RegisterCommand(std::make_unique<SecurityLevelCmdC>(*this)));
    m_registryNotify->AddWatch(m_productRoot.Get(), kProductKey, kSecurityLevelValue, this);
    if (m_securityLevel)
        m_securityLevel->Refresh();
    m_pageDetails =
        static_cast<ComboBrowserCmdC*>(RegisterCommand(std::make_unique<ComboBrowserCmdC>(*this)));
    if (m_pageDetails)
        RegisterCommand(std::make_unique<ChangeDetailCmdC>(*m_pageDetails));
    RegisterCommand(std::make_unique<EditAutoFillCmdC>());

    EnableProxySelector(true);
    if (ProxyFeaturesI* proxyFeatures = proxies())
        proxyFeatures->SetUp(
            {m_productRoot.Get(), std::u16string(kProductKey), m_selectProxy, this, frameWindow()});
    m_registryNotify->AddWatch(m_productRoot.Get(), kProductKey, kProxyListValue, this);
    m_registryNotify->AddWatch(HKEY_CURRENT_USER, kInternetSettingsKey, kProxyServerValue, this);
    m_registryNotify->AddWatch(HKEY_CURRENT_USER, kInternetSettingsKey, kProxyEnableValue, this);
    RefreshCookiePreview();
}

void ContextC::OnRegistryChanged(HKEY /*root*/, std::u16string_view /*subKey*/) {
    if (ProxyFeaturesI* proxyFeatures = proxies())
        proxyFeatures->ReloadList();
    if (m_securityLevel)
        m_securityLevel->Refresh();
}

void ContextC::OnQuit() {
    StopTickTimer();
    if (ProxyFeaturesI* proxyFeatures = proxies()) {
        if (m_pageShown)
            proxyFeatures->CommitPage(browser());
        proxyFeatures->StopWatching();
    }
    ToolBandContextC::OnQuit();
}

void ContextC::OnListChanged() {
    if (proxies())
        proxies()->CommitPage(browser());
}

bool ContextC::OnBeforeNavigate(const std::u16string* url) {
    if (!url)
        return false;
    ClearCookiePreview();
    ProxyFeaturesI* proxyFeatures = proxies();
    // Cracked once here; the page test and the event dispatch below share it.
    const EventUrl eventUrl = CrackEventUrl(*url);
    const bool onPage = proxyFeatures && proxyFeatures->IsOnPage(eventUrl);
    if (m_pageShown && !onPage && proxyFeatures)
        proxyFeatures->CommitPage(browser());
    m_pageShown = onPage;

    if (!url->starts_with(u"res:")) {
        StopTickTimer();
        EnableProxySelector(true);
        return false;
    }
    if (proxyFeatures && proxyFeatures->HandleEventUrl(browser(), frameWindow(), eventUrl)) {
        proxyFeatures->Tick(browser());
        return true;
    }
    StopTickTimer();
    return false;
}

void ContextC::OnNavigateComplete() {
    m_navigationCompleted = true;
}

void ContextC::OnDocumentComplete() {
    if (m_pageDetails)
        m_pageDetails->RefreshPageDetails();
    RefreshCookiePreview();
    EnableProxySelector(true);
}

void ContextC::OnDownloadComplete() {
    if (m_navigationCompleted && editors())
        editors()->CheckTypedUrlsEdit(frameWindow(), m_productRoot.Get(), kProductKey);
    if (m_pageShown && !m_rendering && proxies()) {
        m_rendering = true;
        const bool tick = proxies()->FillPageIfNeeded(browser());
        m_rendering = false;
        if (tick)
            StartTickTimer();
    }
    RefreshCookiePreview();
}

void ContextC::Navigate(std::u16string_view url) {
    if (!browser())
        return;
    const VARIANT target = VARIANT::String(url);
    if (const HRESULT hr = browser()->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
        FAILED(hr))
        Trace(u"context: the browser refused to go to %s (0x%08x)", url, static_cast<unsigned>(hr));
}

void ContextC::GoHome() {
    Navigate(kHomePageUrl);
}

void ContextC::ShowHelp() {
    Navigate(kHelpUrl);
}

void ContextC::ShowAbout() {
    HMODULE library = LoadLibrary(kMshtmlModuleName);
    if (!library)
        return;
    auto show = GetProcAddressAs<ShowHTMLDialogFunction>(library, kShowHtmlDialogExport);
    if (show) {
        const std::u16string url =
            AsciiLower(u"res://" + ModulePath() + u"/" + std::u16string(kAboutPageName));
        const std::u16string features(kAboutDialogFeatures);
        show(frameWindow(), url.c_str(), features.c_str());
    }
    if (!FreeLibrary(library))
        Trace(u"about page: unloading %s failed (error %d)", kMshtmlModuleName, GetLastError());
}

void ContextC::ShowProxyPage() {
    if (!proxies())
        return;
    // The tick redraws cells of the shown page; without one it has nothing to do.
    if (!proxies()->ShowPage(browser())) {
        Trace(u"context: the proxies page could not be shown");
        return;
    }
    StartTickTimer();
}

void ContextC::OnProxyChosen(std::u16string_view text) {
    if (proxies())
        proxies()->OnProxyChosen(browser(), text);
}

void ContextC::EnableProxySelector(bool focusBrowser) {
    if (m_selectProxy)
        m_selectProxy->SetEnabled(true);
    if (!focusBrowser)
        return;
    if (QWidget* document =
            FindWindowTwoLevelsDown(WidgetFromHandle(frameWindow()), kBrowserDocumentWindowClass))
        document->setFocus(Qt::OtherFocusReason);
}

void ContextC::StartTickTimer() {
    if (m_tickTimer.IsActive())
        return;
    const bool started = m_tickTimer.Start(kTickIntervalMs, [this] {
        if (proxies())
            proxies()->Tick(browser());
    });
    if (!started)
        Trace(u"toolbar: the proxy tick timer cannot start");
}

void ContextC::StopTickTimer() {
    m_tickTimer.Stop();
}

void ContextC::ClearCookiePreview() {
    if (m_cookiePreview)
        m_cookiePreview->SetText(u"Cookie:");
}

void ContextC::RefreshCookiePreview() {
    if (!m_cookiePreview || !cookies())
        return;
    if (std::optional<std::u16string> text = cookies()->PreviewText(browser()))
        m_cookiePreview->SetText(*text);
}

}  // namespace lumexo
