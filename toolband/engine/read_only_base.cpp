#include "toolband/engine/read_only_base.h"

namespace lumexo {

ReadOnlyBaseC::ReadOnlyBaseC(QWidget* parent) : QLineEdit(parent) {
    setFrame(true);
    // A read-only line edit draws no caret.
    setReadOnly(true);
}

void ReadOnlyBaseC::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (onFocusIn)
        onFocusIn();
}

}  // namespace lumexo
