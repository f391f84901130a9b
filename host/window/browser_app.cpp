#include "host/window/browser_app.h"

#include <QApplication>
#include <QKeyEvent>

#include "host/window/browser_window.h"
#include "host/window/html_dialog.h"
#include "host/window/web_browser_control.h"
#include "platform/base/trace_log.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window_directory.h"

namespace lumexo::host {

BrowserApp::BrowserApp(Mode mode) : m_mode(mode) {
    qApp->installEventFilter(this);
    RegisterHtmlDialogModule(m_services);
    RegisterWebBrowserControlModule(m_services);
    // Without a shared folder the windows are still there; only other processes cannot list
    // or close them.
    if (!ShareTopLevelWindows())
        qWarning("the windows of this browser cannot be reached by other processes");
}

BrowserApp::~BrowserApp() {
    UnregisterWebBrowserControlModule();
    UnregisterHtmlDialogModule();
    qApp->removeEventFilter(this);
    std::vector<BrowserWindow*> windows = std::move(m_windows);
    for (BrowserWindow* window : windows) {
        window->CloseWindow();
        delete window;
    }
}

BrowserWindow* BrowserApp::NewWindow(std::u16string_view url) {
    auto* window = new BrowserWindow(*this);
    m_windows.push_back(window);
    window->show();
    window->LoadBands();
    Activate(window);
    const std::u16string_view shown = url.empty() ? u"about:blank" : url;
    if (const HRESULT hr = window->Browser().Navigate(shown); FAILED(hr))
        Trace(u"browser window: %s not opened (0x%08x)", shown, static_cast<unsigned>(hr));
    return window;
}

bool BrowserApp::SwitchTo(std::size_t index) {
    if (index >= m_windows.size())
        return false;
    Activate(m_windows[index]);
    return true;
}

void BrowserApp::Activate(BrowserWindow* window) {
    m_active = window;
    m_services.Activate(&window->Browser());
    // The toolkit reports the activation back; that report changes nothing more.
    m_activating = true;
    window->activateWindow();
    m_activating = false;
}

void BrowserApp::OnWindowActivated(BrowserWindow* window) {
    if (m_mode == Mode::kHeadless || m_activating || window == m_active ||
        std::find(m_windows.begin(), m_windows.end(), window) == m_windows.end())
        return;
    // The user brought another window to the front.
    m_active = window;
    m_services.Activate(&window->Browser());
}

void BrowserApp::OnWindowClosed(BrowserWindow* window) {
    std::erase(m_windows, window);
    if (m_active == window) {
        m_active = nullptr;
        if (!m_windows.empty())
            Activate(m_windows.back());
    }
    window->deleteLater();
    if (m_windows.empty() && m_mode == Mode::kInteractive)
        QuitMessageLoop(0);
}

bool BrowserApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only the event as it reaches the focused widget counts, not its trip up the parents.
    if (!widget || widget != QApplication::focusWidget())
        return false;
    // A band hands the key on to its control as an event of its own: that one goes through.
    if (m_routingKey)
        return false;
    for (BrowserWindow* window : m_windows) {
        if (window->IsInRebar(widget)) {
            m_routingKey = true;
            const bool taken = window->RouteBandKey(*static_cast<QKeyEvent*>(event));
            m_routingKey = false;
            return taken;
        }
    }
    return false;
}

}  // namespace lumexo::host
