#pragma once
// Window messages in the manner of the original platform: every window may have a message
// procedure, which can be replaced ("subclassed") while keeping the previous one to pass
// messages on. Controls report to their parent window by sending it WM_COMMAND and WM_NOTIFY;
// the notification structures are passed by address for the duration of the send.
//
// Called on the user-interface thread only, except PostMessage, which any thread may call.

#include <QPoint>
#include <QRect>
#include <functional>

#include "platform/ui/hwnd.h"

class QPainter;

namespace lumexo {

inline constexpr UINT WM_SIZE = 0x0005;
// Asks a window to close; the default procedure closes it as the user's close button would.
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 0x0400;

// Notification codes of the toolbar and the common notifications.
inline constexpr int NM_CUSTOMDRAW = -12;
inline constexpr int TBN_DROPDOWN = -710;
inline constexpr int TBN_HOTITEMCHANGE = -713;

inline constexpr LRESULT TBDDRET_DEFAULT = 0;

// Notification header sent with WM_NOTIFY (lParam is its address).
struct NMHDR {
    HWND hwndFrom = nullptr;
    std::uintptr_t idFrom = 0;
    int code = 0;
};

// TBN_DROPDOWN: the button's id and its rectangle in the toolbar's client coordinates.
struct NMTOOLBAR {
    NMHDR hdr;
    int iItem = 0;
    QRect rcButton;
};

// TBN_HOTITEMCHANGE: the ids of the button that was hot and of the one that is hot now
// (0 for none).
inline constexpr std::uint32_t HICF_MOUSE = 0x01;
inline constexpr std::uint32_t HICF_LEAVING = 0x20;
struct NMTBHOTITEM {
    NMHDR hdr;
    int idOld = 0;
    int idNew = 0;
    std::uint32_t dwFlags = 0;
};

inline constexpr WPARAM MakeWParam(int low, int high) {
    return (static_cast<WPARAM>(static_cast<std::uint16_t>(low))) |
           (static_cast<WPARAM>(static_cast<std::uint16_t>(high)) << 16);
}
inline constexpr int LowWord(WPARAM value) {
    return static_cast<int>(value & 0xFFFF);
}
inline constexpr int HighWord(WPARAM value) {
    return static_cast<int>((value >> 16) & 0xFFFF);
}

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Installs `procedure` as the window's message procedure and answers the one it replaces
// (empty when the window had none: the default procedure, which answers 0 to everything).
WindowProc SetWindowProc(HWND window, WindowProc procedure);
WindowProc GetWindowProc(HWND window);

// Passes a message to a given procedure, or to the default one when it is empty.
LRESULT CallWindowProc(const WindowProc& procedure,
                       HWND window,
                       UINT message,
                       WPARAM wParam,
                       LPARAM lParam);

// Calls the window's procedure at once; 0 for a null window or one without a procedure.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues the message for the window's thread; it is dropped when the window is destroyed
// before it is delivered. False for a null window or when no application object exists.
[[nodiscard]] bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace lumexo
