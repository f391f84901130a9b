#pragma once
// Building the product's dialogs: each control is made with its id and placed by a rectangle
// in dialog units of the dialog's font, as the dialog templates give them.

#include <QDialog>
#include <QRect>

#include "platform/ui/dialog_units.h"
#include "platform/ui/window.h"

namespace lumexo {

// Gives `dialog` the dialog font, its caption and id, a fixed size of `width` × `height`
// dialog units and a title bar with a close button; answers the units for its controls.
DialogBaseUnits SetUpDialog(QDialog& dialog,
                            int id,
                            std::u16string_view caption,
                            int width,
                            int height);

// A new control of type T (constructed with the dialog as parent) with `id`, placed at `rect`.
template <typename T>
T* PlaceControl(QDialog& dialog, int id, const QRect& rect, const DialogBaseUnits& units) {
    T* control = new T(&dialog);
    SetWindowId(control, id);
    control->setGeometry(DialogRectToPixels(rect, units));
    return control;
}

}  // namespace lumexo
