/*
 * Converts keyboard input between the toolkit's key events and MSG, in both directions.
 * KeyMessageFromEvent flattens an event into a self-contained message holding the key code, typed
 * text and modifier bits; DispatchKeyMessage rebuilds an event from such a message and sends it
 * synchronously to a widget. Both directions search the one table kKeys, so a key listed there
 * comes back as the same key after a round trip.
 */
#include "platform/ui/key_message.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/ui/window.h"

namespace lumexo {
namespace {

struct KeyPair {
    WPARAM virtualKey;
    Qt::Key qtKey;
};

// Searched by either column, and the first match wins, so a code or key listed twice would break
// the round trip.
constexpr KeyPair kKeys[] = {
    {VK_BACK, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab},       {VK_RETURN, Qt::Key_Return},
    {VK_ESCAPE, Qt::Key_Escape},  {VK_END, Qt::Key_End},       {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},      {VK_UP, Qt::Key_Up},         {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},      {VK_DELETE, Qt::Key_Delete}, {VK_F5, Qt::Key_F5},
};

WPARAM VirtualKeyOf(int qtKey) {
    // The keypad's Enter shares VK_RETURN with the main key. QtKeyOf turns that code into
    // Key_Return, so the difference is lost on the way back.
    if (qtKey == Qt::Key_Enter)
        return VK_RETURN;
    for (const KeyPair& pair : kKeys) {
        if (pair.qtKey == qtKey)
            return pair.virtualKey;
    }
    // Letters and digits are their upper-case ASCII codes in both.
    return (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
               ? static_cast<WPARAM>(qtKey)
               : static_cast<WPARAM>(qtKey & 0xFFFF);
}

// A code without a row is cast unchanged, which suits letters and digits: 0x41 becomes Qt::Key_A.
Qt::Key QtKeyOf(WPARAM virtualKey) {
    for (const KeyPair& pair : kKeys) {
        if (pair.virtualKey == virtualKey)
            return pair.qtKey;
    }
    return static_cast<Qt::Key>(virtualKey);
}

QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MSG KeyMessageFromEvent(const QKeyEvent& event, HWND window) {
    // The fields' defaults matter here: the modifier bits are only ORed in below, and lParam is
    // left at 0.
    MSG message;
    message.hwnd = window;
    // Every event type other than KeyRelease is taken as a key press.
    message.message = event.type() == QEvent::KeyRelease ? WM_KEYUP : WM_KEYDOWN;
    message.wParam = VirtualKeyOf(event.key());
    const QString text = event.text();
    message.text.assign(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
    if (event.modifiers() & Qt::ShiftModifier)
        message.modifiers |= MODIFIER_SHIFT;
    if (event.modifiers() & Qt::ControlModifier)
        message.modifiers |= MODIFIER_CONTROL;
    if (event.modifiers() & Qt::AltModifier)
        message.modifiers |= MODIFIER_ALT;
    return message;
}

bool DispatchKeyMessage(const MSG& message, HWND target) {
    // focusWidget is null when no widget of this application has the keyboard focus, and the
    // message is then reported as undelivered.
    QWidget* widget = target ? WidgetFromHandle(target) : QApplication::focusWidget();
    if (!widget)
        return false;
    Qt::KeyboardModifiers modifiers;
    if (message.modifiers & MODIFIER_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (message.modifiers & MODIFIER_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (message.modifiers & MODIFIER_ALT)
        modifiers |= Qt::AltModifier;
    // A character carries text but no key, so the event gets key code 0 and wParam is ignored.
    if (message.message == WM_CHAR) {
        QKeyEvent event(QEvent::KeyPress, 0, modifiers, ToQString(message.text));
        QApplication::sendEvent(widget, &event);
        return true;
    }
    const auto type = message.message == WM_KEYUP ? QEvent::KeyRelease : QEvent::KeyPress;
    QKeyEvent event(type, QtKeyOf(message.wParam), modifiers, ToQString(message.text));
    // sendEvent returns after the widget has handled the event, which is why the event can live on
    // the stack. True means it was sent, not that the widget accepted it.
    QApplication::sendEvent(widget, &event);
    return true;
}

}  // namespace lumexo
