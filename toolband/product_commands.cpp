// The fifteen product commands. Each is only an entry point: what it sets up at construction,
// and which action of the context or which feature its hooks reach.
#include "broker/broker_client.h"
#include "toolband/about_cmd.h"
#include "toolband/change_detail_cmd.h"
#include "toolband/combo_browser_cmd.h"
#include "toolband/context.h"
#include "toolband/cookie_preview_cmd.h"
#include "toolband/edit_auto_fill_cmd.h"
#include "toolband/edit_cache_cmd.h"
#include "toolband/edit_cookie_cmd.h"
#include "toolband/edit_typed_urls_cmd.h"
#include "toolband/edit_visited_urls_cmd.h"
#include "toolband/harvest_cmd.h"
#include "toolband/help_cmd.h"
#include "toolband/home_cmd.h"
#include "toolband/proxy_mgr_cmd.h"
#include "toolband/security_level_cmd.h"
#include "toolband/select_proxy_cmd.h"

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
    if (ProductFeaturesI* features = m_context.features())
        features->HarvestProxies(m_context.browser(), m_context.frameWindow());
}

EditTypedUrlsCmdC::EditTypedUrlsCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.EditTypedUrls", u"Edit Typed URL's");
}
void EditTypedUrlsCmdC::OnExecute() {
    if (ProductFeaturesI* features = m_context.features())
        features->EditTypedUrls(m_context.frameWindow(), m_context.productRoot(),
                                m_context.productKey());
}

EditVisitedUrlsCmdC::EditVisitedUrlsCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.EditVisitedUrls", u"Edit Visited URLs");
}
void EditVisitedUrlsCmdC::OnExecute() {
    if (ProductFeaturesI* features = m_context.features())
        features->EditVisitedUrls(m_context.frameWindow());
}

EditCacheCmdC::EditCacheCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.EditCache", u"Edit Cache");
}
void EditCacheCmdC::OnExecute() {
    if (ProductFeaturesI* features = m_context.features())
        features->EditCache(m_context.frameWindow());
}

EditAutoFillCmdC::EditAutoFillCmdC() {
    SetUp(*this, "Lumexo.EditAutoFill", u"Edit AutoFill");
}
void EditAutoFillCmdC::OnExecute() {
    // The context it was attached to is the product's.
    auto* context = dynamic_cast<ContextC*>(this->context());
    if (!context)
        return;
    if (ProductFeaturesI* features = context->features())
        features->EditAutoFill(window(), context->productRoot(), context->productKey());
}

ComboBrowserCmdC::ComboBrowserCmdC(ContextC& context)
    : m_context(context),
      m_viewMode(ReadRegistryDword(context.productRoot(), context.productKey(), kDetailValue)) {
    SetUp(*this, "Lumexo.ComboBrowser");
}
void ComboBrowserCmdC::OnTextEntered(std::u16string_view text) {
    if (ProductFeaturesI* features = m_context.features())
        features->OnPageDetailChosen(*this, text);
}
void ComboBrowserCmdC::OnDropDown() {
    RefreshPageDetails();
}
void ComboBrowserCmdC::RefreshPageDetails() {
    if (ProductFeaturesI* features = m_context.features())
        features->RefreshPageDetails(*this, m_context.browser());
}

ChangeDetailCmdC::ChangeDetailCmdC(ComboBrowserCmdC& pageDetails) : m_pageDetails(pageDetails) {
    SetUp(*this, "Lumexo.ViewMode", u"Change Detail");
}
void ChangeDetailCmdC::OnExecute() {
    auto* context = dynamic_cast<ContextC*>(m_pageDetails.context());
    if (!context)
        return;
    if (ProductFeaturesI* features = context->features())
        features->SwitchDetailMode(m_pageDetails);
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
    ProductFeaturesI* features = m_context.features();
    if (features && features->StepSecurityLevel())
        Refresh();
}
void SecurityLevelCmdC::Refresh() {
    ++m_refreshCount;
    ProductFeaturesI* features = m_context.features();
    const std::optional<int> level = features ? features->SecurityLevel() : std::nullopt;
    if (!level || *level < 0 || *level > 3)
        return;
    SetImage(kFirstSecurityLevelImage + *level, kDefaultMaskColor);
    // The product root is the one root this process may always write (the browser's writable
    // key in Protected Mode), so no broker is needed.
    WriteRegistryDword(m_context.productRoot(), m_context.productKey(), kSecurityLevelValue,
                       static_cast<DWORD>(*level), std::nullopt);
}

CookiePreviewCmdC::CookiePreviewCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.CookiePreview");
}

EditCookieCmdC::EditCookieCmdC(ContextC& context) : m_context(context) {
    SetUp(*this, "Lumexo.EditCookie", u"Edit Cookie");
}
void EditCookieCmdC::OnExecute() {
    if (ProductFeaturesI* features = m_context.features())
        features->EditCookie(m_context.browser(), m_context.frameWindow());
    m_context.RefreshCookiePreview();
}

}  // namespace lumexo
