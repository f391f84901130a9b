#pragma once
// Windows of the user-interface stand-in are Qt widgets. A window carries a numeric id (its
// Qt object name, so automation finds it by id) and a class name (such as "IEFrame"); its
// caption is the widget's window title.

#include <QString>
#include <string>
#include <string_view>

#include "platform/ui/hwnd.h"

class QWidget;

namespace lumexo {

HWND HandleFromWidget(QWidget* widget);
// The widget of a handle, or null when the handle is null or its widget has been destroyed.
QWidget* WidgetFromHandle(HWND window);

QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);

// The control id of a child window (0 when none was set).
void SetWindowId(QWidget* widget, int id);
int GetWindowId(const QWidget* widget);

void SetWindowClassName(QWidget* widget, std::u16string_view className);
std::u16string GetWindowClassName(const QWidget* widget);

// The first descendant of `parent` (depth first, in creation order) with that id, or null.
QWidget* FindChildById(QWidget* parent, int id);

// The parent window, as the original platform's GetParent.
HWND GetParent(HWND window);

}  // namespace lumexo
