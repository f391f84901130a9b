#pragma once
// The browser program's windows: opens and closes them, tracks the active one (telling the
// browsers through WindowStateChanged) and routes the keys of band controls to the bands.
// User-interface thread only.

#include <QObject>
#include <memory>
#include <vector>

#include "host/engine/browser_services.h"

namespace lumexo::host {

class BrowserWindow;

class BrowserApp final : public QObject {
  public:
    // Interactive: the program ends with its last window, and the window the user brings to
    // the front becomes the active one. Headless: only the script makes a window active (the
    // offscreen platform's own activation reports arrive late and would race it), and the
    // script ends the program.
    enum class Mode { kInteractive, kHeadless };
    explicit BrowserApp(Mode mode);
    ~BrowserApp() override;

    BrowserServices& Services() { return m_services; }

    // Opens a window with the registered toolbars, makes it the active one and shows `url`
    // (about:blank when empty).
    BrowserWindow* NewWindow(std::u16string_view url = u"");
    // Makes the index-th open window (from 0) the active one; false when there is none.
    [[nodiscard]] bool SwitchTo(std::size_t index);
    BrowserWindow* ActiveWindow() const { return m_active; }
    const std::vector<BrowserWindow*>& Windows() const { return m_windows; }

    void OnWindowActivated(BrowserWindow* window);
    // A window's browser quit: the window leaves the list and is deleted later.
    void OnWindowClosed(BrowserWindow* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Activate(BrowserWindow* window);

    BrowserServices m_services;
    Mode m_mode;
    std::vector<BrowserWindow*> m_windows;
    BrowserWindow* m_active = nullptr;
    bool m_routingKey = false;
    bool m_activating = false;
};

}  // namespace lumexo::host
