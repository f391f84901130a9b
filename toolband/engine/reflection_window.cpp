#include "toolband/engine/reflection_window.h"

#include <QWidget>

#include "platform/ui/window.h"
#include "platform/ui/window_message.h"

namespace lumexo {

QWidget* CreateReflectionWindow(QWidget* rebar) {
    if (!rebar)
        return nullptr;
    auto* window = new QWidget(rebar);
    window->setWindowTitle(ToQString(kReflectionWindowName));
    SetWindowClassName(window, kReflectionWindowName);
    SetWindowId(window, kReflectionWindowId);
    window->setGeometry(rebar->rect());
    window->hide();
    SetWindowProc(
        HandleFromWidget(window), [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_COMMAND)
                return SendMessage(reinterpret_cast<HWND>(lParam), message, wParam, lParam);
            if (message == WM_NOTIFY && lParam) {
                const HWND from = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
                return SendMessage(from, message, wParam, lParam);
            }
            return 0;
        });
    return window;
}

}  // namespace lumexo
