#include "host/window/browser_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "host/engine/browser_services.h"
#include "host/engine/toolbar_registry.h"
#include "host/window/browser_app.h"
#include "host/window/page_view.h"
#include "host/window/rebar_widget.h"
#include "platform/base/trace_log.h"
#include "platform/registry/registry_read.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

constexpr const char16_t* kProductTitle = u"Lumexo Browser";

// The name a class is registered with (the default value of its CLSID key), else its CLSID.
QString ClassName(const CLSID& clsid) {
    const RegRead<std::u16string> name =
        ReadString(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid.ToString(), u"", RegStringTypes::kSz);
    return ToQString(name && !name->empty() ? *name : clsid.ToString());
}

}  // namespace

BrowserWindow::BrowserWindow(BrowserApp& app) : m_app(app) {
    SetWindowClassName(this, u"IEFrame");
    setWindowTitle(ToQString(kProductTitle));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_browser = BrowserC::CreateTopLevel(app.Services(), this);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&New Window"), QKeySequence::New, this,
                    [this] { m_app.NewWindow(); });
    file->addAction(QStringLiteral("&Close"), QKeySequence::Close, this, [this] { CloseWindow(); });
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    m_toolbarsMenu = view->addMenu(QStringLiteral("&Toolbars"));
    connect(m_toolbarsMenu, &QMenu::aboutToShow, this, [this] { FillToolbarsMenu(); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    layout->setSpacing(2);
    auto* addressRow = new QHBoxLayout();
    addressRow->addWidget(new QLabel(QStringLiteral("Address"), central));
    m_address = new QLineEdit(central);
    m_address->setObjectName(QStringLiteral("address"));
    addressRow->addWidget(m_address, 1);
    layout->addLayout(addressRow);
    m_typedUrls.Load();
    connect(m_address, &QLineEdit::returnPressed, this, [this] {
        const std::u16string typed = FromQString(m_address->text().trimmed());
        m_typedUrls.Add(typed);
        if (const HRESULT hr = m_browser->Navigate(typed); FAILED(hr))
            Trace(u"browser window: %s not opened (0x%08x)", typed, static_cast<unsigned>(hr));
    });
    m_rebar = new RebarWidget(central);
    layout->addWidget(m_rebar);
    m_view = new PageView(central);
    m_view->SetStatusSink([this](std::u16string_view text) { OnStatusText(text); });
    layout->addWidget(m_view, 1);
    setCentralWidget(central);
    statusBar()->showMessage(QStringLiteral("Done"));
    resize(800, 600);

    m_bands = std::make_unique<BandHost>(*m_rebar, m_browser.Get());
    m_view->Bind(m_browser.Get());
}

BrowserWindow::~BrowserWindow() {
    m_bands->UnloadAll();
    m_view->Bind(nullptr);
    m_browser->Close();
}

void BrowserWindow::LoadBands() {
    m_bands->LoadRegisteredBands();
}

void BrowserWindow::FillToolbarsMenu() {
    m_toolbarsMenu->clear();
    for (const CLSID& clsid : RegisteredToolbars()) {
        QAction* action = m_toolbarsMenu->addAction(ClassName(clsid));
        action->setCheckable(true);
        bool shown = false;
        for (const auto& band : m_bands->Bands()) {
            QWidget* widget = WidgetFromHandle(band.window);
            shown = shown || (band.clsid == clsid && widget && widget->isVisible());
        }
        action->setChecked(shown);
        connect(action, &QAction::toggled, this, [this, clsid](bool checked) {
            if (const HRESULT hr = m_bands->ShowBand(clsid, checked); FAILED(hr))
                Trace(u"browser window: a toolbar cannot be %s (0x%08x)",
                      checked ? u"shown" : u"hidden", static_cast<unsigned>(hr));
        });
    }
}

void BrowserWindow::CloseWindow() {
    if (m_closing)
        return;
    if (const HRESULT hr = m_browser->Quit(); FAILED(hr))
        Trace(u"browser window: the browser cannot quit (0x%08x)", static_cast<unsigned>(hr));
}

bool BrowserWindow::IsInRebar(const QWidget* widget) const {
    for (; widget; widget = widget->parentWidget()) {
        if (widget == m_rebar)
            return true;
    }
    return false;
}

bool BrowserWindow::RouteBandKey(QKeyEvent& event) {
    const MSG message = KeyMessageFromEvent(event, HandleFromWidget(QApplication::focusWidget()));
    if (m_bands->TranslateAccelerator(message) == S_OK)
        return true;
    // The browser's own keys.
    if (event.type() == QEvent::KeyPress && event.key() == Qt::Key_F5) {
        if (const std::u16string url = m_browser->LocationUrl(); !url.empty()) {
            if (const HRESULT hr = m_browser->Navigate(url); FAILED(hr))
                Trace(u"browser window: %s not reloaded (0x%08x)", url, static_cast<unsigned>(hr));
        }
        return true;
    }
    return false;
}

void BrowserWindow::OnDocumentChanged(BrowserC& browser) {
    if (browser.IsTopLevel())
        m_address->setText(ToQString(browser.LocationUrl()));
    m_view->QueueRebuild();
}

void BrowserWindow::OnStatusText(std::u16string_view text) {
    statusBar()->showMessage(ToQString(text));
}

void BrowserWindow::OnTitleChanged(std::u16string_view title) {
    setWindowTitle(title.empty()
                       ? ToQString(kProductTitle)
                       : ToQString(title) + QStringLiteral(" - ") + ToQString(kProductTitle));
}

void BrowserWindow::OnAlert(std::u16string_view text) {
    MessageBox(HandleFromWidget(this), text, kProductTitle, MB_OK | MB_ICONWARNING);
}

HRESULT BrowserWindow::OnShowBrowserBar(const CLSID& clsid, bool show) {
    return m_bands->ShowBand(clsid, show);
}

void BrowserWindow::OnQuit(BrowserC&) {
    m_closing = true;
    // The list goes back as this window knows it; a refused write keeps what was stored.
    if (!m_typedUrls.Save())
        statusBar()->showMessage(QStringLiteral("The typed addresses could not be stored."));
    m_bands->UnloadAll();
    hide();
    m_app.OnWindowClosed(this);
}

void BrowserWindow::closeEvent(QCloseEvent* event) {
    if (!m_closing)
        CloseWindow();
    event->accept();
}

void BrowserWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closing)
        m_app.OnWindowActivated(this);
}

}  // namespace lumexo::host
