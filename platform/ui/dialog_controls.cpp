#include "platform/ui/dialog_controls.h"

namespace lumexo {

DialogBaseUnits SetUpDialog(QDialog& dialog,
                            int id,
                            std::u16string_view caption,
                            int width,
                            int height) {
    dialog.setWindowTitle(ToQString(caption));
    SetWindowId(&dialog, id);
    const QFont font = DialogFont();
    dialog.setFont(font);
    const DialogBaseUnits units = BaseUnitsOf(font);
    dialog.setFixedSize(DialogXToPixels(width, units), DialogYToPixels(height, units));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    return units;
}

}  // namespace lumexo
