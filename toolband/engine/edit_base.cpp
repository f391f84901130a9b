#include "toolband/engine/edit_base.h"

#include <QKeyEvent>

namespace lumexo {
namespace {

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

EditBaseC::EditBaseC(QWidget* parent) : QLineEdit(parent) {
    setFrame(true);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (onTextChanged)
            onTextChanged(text);
    });
}

void EditBaseC::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        event->accept();
        if (onEnter)
            onEnter(text());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditBaseC::keyReleaseEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void EditBaseC::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (onFocusIn)
        onFocusIn();
}

}  // namespace lumexo
