/*
 * Shows a page in a modal dialog on behalf of a built-in module's export. Registration stores the
 * browser services and publishes the export; a call to it turns the features string into a size,
 * builds a dialog with a browser of its own and runs it. That browser reports back to the dialog
 * as its host, which passes on titles, alerts and the request to close. Without a registration the
 * export has no services to work with and fails.
 */
#include "host/window/html_dialog.h"

#include <QVBoxLayout>

#include "host/window/page_view.h"
#include "platform/base/trace_log.h"
#include "platform/system/builtin_modules.h"
#include "platform/ui/html_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

// A dialog without size features gets the size of a small message.
constexpr int kDefaultWidthPx = 400;
constexpr int kDefaultHeightPx = 200;

BrowserServices* g_services = nullptr;  // the registration's browsers; UI thread only

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// S_OK says that the dialog ran, not that the page loaded, since the result of Run is dropped.
// Null features count as empty; a missing dimension takes its default, so a width of 300 alone
// gives 300 by 200.
HRESULT ShowHtmlDialogExport(HWND owner, const char16_t* url, const char16_t* features) {
    if (!g_services)
        return E_FAIL;
    if (!url)
        return E_INVALIDARG;
    DialogFeatures size = ParseDialogFeatures(features ? std::u16string_view(features) : u"");
    HtmlDialog dialog(*g_services, owner ? WidgetFromHandle(owner) : nullptr,
                      size.widthPx.value_or(kDefaultWidthPx),
                      size.heightPx.value_or(kDefaultHeightPx));
    dialog.Run(url);
    return S_OK;
}

}  // namespace

HtmlDialog::HtmlDialog(BrowserServices& services, QWidget* owner, int widthPx, int heightPx)
    : QDialog(owner) {
    setModal(true);
    m_browser = BrowserC::CreateTopLevel(services, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PageView(this);
    layout->addWidget(m_view);
    m_view->Bind(m_browser.Get());
    setFixedSize(widthPx, heightPx);
}

HtmlDialog::~HtmlDialog() {
    // The view is a child widget, deleted only by the base class after m_browser is gone, so it
    // must let go of the browser here.
    m_view->Bind(nullptr);
    m_browser->Close();
}

int HtmlDialog::Run(std::u16string_view url) {
    // A failed navigation is only traced; the dialog still opens.
    if (const HRESULT hr = m_browser->Navigate(url); FAILED(hr))
        Trace(u"HTML dialog: %s not opened (0x%08x)", url, static_cast<unsigned>(hr));
    return RunModalDialog(*this);
}

void HtmlDialog::OnDocumentChanged(BrowserC&) {
    m_view->Bind(m_browser.Get());
}

void HtmlDialog::OnStatusText(std::u16string_view) {}

void HtmlDialog::OnTitleChanged(std::u16string_view title) {
    setWindowTitle(ToQString(title));
}

void HtmlDialog::OnAlert(std::u16string_view text) {
    MessageBox(HandleFromWidget(this), text, u"", MB_OK | MB_ICONWARNING);
}

HRESULT HtmlDialog::OnShowBrowserBar(const CLSID&, bool) {
    return E_INVALIDARG;  // a dialog hosts no bands
}

void HtmlDialog::OnQuit(BrowserC&) {
    // Only ends the dialog; the browser is closed later, in the destructor.
    accept();
}

void RegisterHtmlDialogModule(BrowserServices& services) {
    // Only the address is kept, so the services must outlive the registration.
    g_services = &services;
    RegisterBuiltinModule(
        BuiltinModule{std::u16string(kMshtmlModuleName),
                      {{kShowHtmlDialogExport, ExportAddress(&ShowHtmlDialogExport)}}});
}

void UnregisterHtmlDialogModule() {
    // Unregistering without a matching registration is harmless: the table is as wanted.
    (void)UnregisterBuiltinModule(kMshtmlModuleName);
    g_services = nullptr;
}

}  // namespace lumexo::host
