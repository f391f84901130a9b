// The fifteen product commands. Each is only an entry point: what it sets up at construction,
// and which action of the context or which feature its hooks reach.
#include "broker/client/broker_client.h"
#include "platform/base/trace_log.h"
#include "toolband/product/about_cmd.h"
#include "toolband/product/change_detail_cmd.h"
#include "toolband/product/combo_browser_cmd.h"
#include "toolband/product/context.h"
#include "toolband/product/cookie_preview_cmd.h"
#include "toolband/product/edit_auto_fill_cmd.h"
#include "toolband/product/edit_cache_cmd.h"
#include "toolband/product/edit_cookie_cmd.h"
#include "toolband/product/edit_typed_urls_cmd.h"
#include "toolband/product/edit_visited_urls_cmd.h"
#include "toolband/product/harvest_cmd.h"
#include "toolband/product/help_cmd.h"
#include "toolband/product/home_cmd.h"
#include "toolband/product/proxy_mgr_cmd.h"
#include "toolband/product/security_level_cmd.h"
#include "toolband/product/select_proxy_cmd.h"

namespace lumexo {
namespace {

// What every product command sets when it is made: its name, enabled, and its tool tip.
void SetUp(CommandC& command, std::string_view name, std::u16string_view toolTip = {}) {
    command.SetName(name);
    command.SetEnabled(true);
    if (!toolTip.empty())
        command.SetToolTip(toolTip);
}

}  // namespace

int NextSecurityLevel(int level) {
    switch (level) {
        case kSecurityHigh:
            return kSecurityLow;
        case kSecurityMedium:
            return kSecurityHigh;
        case kSecurityLow:
        case kSecurityCustom:
            return kSecurityMedium;
        default:
            return -1;
    }
}

HomeCmdC::HomeCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.Home");
}
void HomeCmdC::OnExecute() {
    m_context.GoHome();
}

HelpCmdC::HelpCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.Help");
}
void HelpCmdC::OnExecute() {
    m_context.ShowHelp();
}

AboutCmdC::AboutCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.About");
}
void AboutCmdC::OnExecute() {
    m_context.ShowAbout();
}

ProxyMgrCmdC::ProxyMgrCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.ProxyMgr");
}
void ProxyMgrCmdC::OnExecute() {
    m_context.ShowProxyPage();
}

HarvestCmdC::HarvestCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.Harvest");
}
void HarvestCmdC::OnExecute() {
    if (ProxyFeaturesI* proxies = m_context.proxies())
        proxies->Harvest(m_context.browser(), m_context.frameWindow());
}

EditTypedUrlsCmdC::EditTypedUrlsCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.EditTypedUrls", u"Edit Typed URL's");
}
void EditTypedUrlsCmdC::OnExecute() {
    if (EditorsI* editors = m_context.editors())
        editors->EditTypedUrls(m_context.frameWindow(), m_context.productRoot(),
                               m_context.productKey());
}

EditVisitedUrlsCmdC::EditVisitedUrlsCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.EditVisitedUrls", u"Edit Visited URLs");
}
void EditVisitedUrlsCmdC::OnExecute() {
    if (EditorsI* editors = m_context.editors())
        editors->EditVisitedUrls(m_context.frameWindow(), m_context.browser());
}

EditCacheCmdC::EditCacheCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.EditCache", u"Edit Cache");
}
void EditCacheCmdC::OnExecute() {
    if (EditorsI* editors = m_context.editors())
        editors->EditCache(m_context.frameWindow());
}

EditAutoFillCmdC::EditAutoFillCmdC() {
    SetUp(*this, "Lumexo.EditAutoFill", u"Edit AutoFill");
}
void EditAutoFillCmdC::OnExecute() {
    // The context it was attached to is the product's.
    auto* context = dynamic_cast<ContextC*>(this->context());
    if (!context)
        return;
    if (EditorsI* editors = context->editors())
        editors->EditAutoFill(window(), context->productRoot(), context->productKey());
}

ComboBrowserCmdC::ComboBrowserCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.ComboBrowser");
    if (PageDetailsI* pageDetails = m_context.pageDetails())
        pageDetails->SetUp(context.productRoot(), context.productKey());
}
void ComboBrowserCmdC::OnTextEntered(std::u16string_view text) {
    if (PageDetailsI* pageDetails = m_context.pageDetails())
        pageDetails->OnChosen(*this, m_context.browser(), text);
}
void ComboBrowserCmdC::OnDropDown() {
    if (PageDetailsI* pageDetails = m_context.pageDetails())
        pageDetails->DropDown(*this, m_context.browser());
}
void ComboBrowserCmdC::RefreshPageDetails() {
    if (PageDetailsI* pageDetails = m_context.pageDetails())
        pageDetails->Refresh(*this, m_context.browser());
}

ChangeDetailCmdC::ChangeDetailCmdC(ComboBrowserCmdC& pageDetails) : m_pageDetails(pageDetails) {
    SetUp(*this, "Lumexo.ViewMode", u"Change Detail");
}
void ChangeDetailCmdC::OnExecute() {
    auto* context = dynamic_cast<ContextC*>(m_pageDetails.context());
    if (!context)
        return;
    if (PageDetailsI* pageDetails = context->pageDetails())
        pageDetails->SwitchViewMode(m_pageDetails, context->browser());
}

SelectProxyCmdC::SelectProxyCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.SelectProxy");
}
void SelectProxyCmdC::OnTextEntered(std::u16string_view text) {
    m_context.OnProxyChosen(text);
}

SecurityLevelCmdC::SecurityLevelCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.SecurityLevel", u"Change Security Level");
}
void SecurityLevelCmdC::OnExecute() {
    SecurityI* security = m_context.security();
    if (!security)
        return;
    const int next = NextSecurityLevel(security->GetLevel());
    if (next < 0)
        return;
    // A refused write leaves the zone as it was; the refresh reads it back and shows that.
    if (!security->SetLevel(next))
        Trace(u"Security level %d was not written\n", next);
    Refresh();
}
void SecurityLevelCmdC::Refresh() {
    ++m_refreshCount;
    SecurityI* security = m_context.security();
    const int level = security ? security->GetLevel() : -1;
    if (level < kSecurityHigh || level > kSecurityCustom)
        return;
    SetImage(kFirstSecurityLevelImage + level, kDefaultMaskColor);
    // The product root is the one root this process may always write (the browser's writable
    // key in Protected Mode), so no broker is needed.
    // A failed write only leaves other windows showing the level they read last.
    if (!WriteRegistryDword(m_context.productRoot(), m_context.productKey(), kSecurityLevelValue,
                            static_cast<DWORD>(level), std::nullopt))
        Trace(u"Security level %d was not stored", level);
}

CookiePreviewCmdC::CookiePreviewCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.CookiePreview");
}

EditCookieCmdC::EditCookieCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.EditCookie", u"Edit Cookie");
}
void EditCookieCmdC::OnExecute() {
    if (CookieToolsI* cookies = m_context.cookies())
        cookies->Edit(m_context.browser(), m_context.frameWindow());
    m_context.RefreshCookiePreview();
}

}  // namespace lumexo
