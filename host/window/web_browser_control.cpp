#include "host/window/web_browser_control.h"

#include <QVBoxLayout>

#include "host/window/page_view.h"
#include "platform/system/builtin_modules.h"
#include "platform/ui/message_box.h"
#include "platform/ui/web_browser_control.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

BrowserServices* g_services = nullptr;  // the registration's browsers; UI thread only

HRESULT CreateWebBrowserControlExport(HWND parent, int id, HWND* control, IWebBrowser2** browser) {
    if (!control || !browser)
        return E_POINTER;
    *control = nullptr;
    *browser = nullptr;
    QWidget* parentWidget = WidgetFromHandle(parent);
    if (!g_services || !parentWidget)
        return E_FAIL;
    auto* widget = new WebBrowserControl(*g_services, parentWidget);
    SetWindowId(widget, id);
    *control = HandleFromWidget(widget);
    *browser = &widget->Browser();
    (*browser)->AddRef();
    return S_OK;
}

}  // namespace

WebBrowserControl::WebBrowserControl(BrowserServices& services, QWidget* parent) : QWidget(parent) {
    m_browser = BrowserC::CreateTopLevel(services, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PageView(this);
    layout->addWidget(m_view);
    m_view->Bind(m_browser.Get());
}

WebBrowserControl::~WebBrowserControl() {
    // The control usually goes with its dialog, whose other widgets are being taken down: the
    // view goes first as a whole instead of being emptied (which would lay it out again).
    delete m_view;
    m_view = nullptr;
    m_browser->Close();
}

void WebBrowserControl::OnDocumentChanged(BrowserC&) {
    if (m_view)
        m_view->Bind(m_browser.Get());
}

void WebBrowserControl::OnStatusText(std::u16string_view) {}

void WebBrowserControl::OnTitleChanged(std::u16string_view) {}

void WebBrowserControl::OnAlert(std::u16string_view text) {
    MessageBox(HandleFromWidget(this), text, u"", MB_OK | MB_ICONWARNING);
}

HRESULT WebBrowserControl::OnShowBrowserBar(const CLSID&, bool) {
    return E_INVALIDARG;  // a control hosts no bands
}

void WebBrowserControl::OnQuit(BrowserC&) {}

void RegisterWebBrowserControlModule(BrowserServices& services) {
    g_services = &services;
    RegisterBuiltinModule(BuiltinModule{
        std::u16string(kShdocvwModuleName),
        {{kCreateWebBrowserControlExport, ExportAddress(&CreateWebBrowserControlExport)}}});
}

void UnregisterWebBrowserControlModule() {
    // Unregistering without a matching registration is harmless: the table is as wanted.
    (void)UnregisterBuiltinModule(kShdocvwModuleName);
    g_services = nullptr;
}

}  // namespace lumexo::host
