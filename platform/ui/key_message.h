#pragma once
// Keyboard messages of the user-interface stand-in: the original MSG with what receivers read of
// the keyboard's state (the modifier keys held and the text the key types), and their
// conversion from and to the toolkit's key events, so that a window can hand a key to another
// module's window (a band in the browser's rebar) and that window can take it as if typed.

#include <cstdint>
#include <string>

#include "platform/ui/hwnd.h"

class QKeyEvent;

namespace lumexo {

inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr std::uint32_t MODIFIER_SHIFT = 0x1;
inline constexpr std::uint32_t MODIFIER_CONTROL = 0x2;
inline constexpr std::uint32_t MODIFIER_ALT = 0x4;
// Virtual key codes of the keys bands care about; letters and digits are their upper-case
// ASCII codes.
inline constexpr WPARAM VK_BACK = 0x08;
inline constexpr WPARAM VK_TAB = 0x09;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;
inline constexpr WPARAM VK_END = 0x23;
inline constexpr WPARAM VK_HOME = 0x24;
inline constexpr WPARAM VK_LEFT = 0x25;
inline constexpr WPARAM VK_UP = 0x26;
inline constexpr WPARAM VK_RIGHT = 0x27;
inline constexpr WPARAM VK_DOWN = 0x28;
inline constexpr WPARAM VK_DELETE = 0x2E;
inline constexpr WPARAM VK_F5 = 0x74;
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;  // the virtual key code for key messages
    LPARAM lParam = 0;
    std::uint32_t modifiers = 0;  // MODIFIER_* held with the key
    std::u16string text;          // what the key types, if anything
};

// The message of a key event of the toolkit, addressed to `window`.
MSG KeyMessageFromEvent(const QKeyEvent& event, HWND window);

// Delivers a key message as a key event to `target`, or to the widget with the keyboard focus
// when `target` is null; WM_CHAR delivers its text. False when there is no such widget.
[[nodiscard]] bool DispatchKeyMessage(const MSG& message, HWND target);

}  // namespace lumexo
