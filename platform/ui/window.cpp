#include "platform/ui/window.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "platform/ui/window_directory.h"
#include "platform/ui/window_message.h"

namespace lumexo {
namespace {

constexpr const char* kIdProperty = "lumexoWindowId";
constexpr const char* kClassProperty = "lumexoWindowClass";

constexpr const char* kProcedureProperty = "lumexoWindowProc";

// A window's message procedure lives on the window itself (not in a table of this module), so
// that every module working with the window (the program and its plug-ins, each with its own
// copy of this code) sees the same procedure. The holder is a child object that owns it.
class ProcedureHolder final : public QObject {
  public:
    explicit ProcedureHolder(QWidget* widget) : QObject(widget) {
        widget->setProperty(kProcedureProperty,
                            QVariant::fromValue(static_cast<void*>(&procedure)));
    }
    WindowProc procedure;
};

enum class IfMissing { kNull, kCreate };

WindowProc* ProcedureOf(QWidget* widget, IfMissing ifMissing) {
    const QVariant stored = widget->property(kProcedureProperty);
    if (stored.isValid())
        return static_cast<WindowProc*>(stored.value<void*>());
    if (ifMissing == IfMissing::kNull)
        return nullptr;
    return &(new ProcedureHolder(widget))->procedure;
}

}  // namespace

HWND HandleFromWidget(QWidget* widget) {
    return reinterpret_cast<HWND>(widget);
}

QWidget* WidgetFromHandle(HWND window) {
    if (!window)
        return nullptr;
    // Only widgets that still exist are answered: a handle may outlive its window.
    QWidget* candidate = reinterpret_cast<QWidget*>(window);
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget* widget : all) {
        if (widget == candidate)
            return widget;
    }
    return nullptr;
}

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

void SetWindowId(QWidget* widget, int id) {
    widget->setProperty(kIdProperty, id);
    widget->setObjectName(QString::number(id));
}

int GetWindowId(const QWidget* widget) {
    const QVariant id = widget->property(kIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

void SetWindowClassName(QWidget* widget, std::u16string_view className) {
    widget->setProperty(kClassProperty, ToQString(className));
}

std::u16string GetWindowClassName(const QWidget* widget) {
    return FromQString(widget->property(kClassProperty).toString());
}

QWidget* FindChildById(QWidget* parent, int id) {
    if (!parent)
        return nullptr;
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (GetWindowId(widget) == id && widget->property(kIdProperty).isValid())
            return widget;
        if (QWidget* found = FindChildById(widget, id))
            return found;
    }
    return nullptr;
}

HWND GetParent(HWND window) {
    QWidget* widget = WidgetFromHandle(window);
    return widget ? HandleFromWidget(widget->parentWidget()) : nullptr;
}

WindowProc SetWindowProc(HWND window, WindowProc procedure) {
    QWidget* widget = WidgetFromHandle(window);
    if (!widget)
        return {};
    WindowProc* slot = ProcedureOf(widget, IfMissing::kCreate);
    WindowProc previous = std::move(*slot);
    *slot = std::move(procedure);
    return previous;
}

WindowProc GetWindowProc(HWND window) {
    QWidget* widget = WidgetFromHandle(window);
    if (!widget)
        return {};
    const WindowProc* slot = ProcedureOf(widget, IfMissing::kNull);
    return slot ? *slot : WindowProc();
}

LRESULT CallWindowProc(const WindowProc& procedure,
                       HWND window,
                       UINT message,
                       WPARAM wParam,
                       LPARAM lParam) {
    if (procedure)
        return procedure(window, message, wParam, lParam);
    if (message == WM_CLOSE) {
        if (QWidget* widget = WidgetFromHandle(window))
            widget->close();
    }
    return 0;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window)
        return 0;
    // A copy: the procedure may replace itself while it runs.
    WindowProc procedure = GetWindowProc(window);
    return CallWindowProc(procedure, window, message, wParam, lParam);
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window || !QCoreApplication::instance())
        return false;
    if (IsRemoteWindow(window))
        return PostRemoteMessage(window, message);
    // The widget is checked again on delivery, on the thread of the application object.
    return QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [window, message, wParam, lParam] {
            if (WidgetFromHandle(window))
                SendMessage(window, message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

}  // namespace lumexo
