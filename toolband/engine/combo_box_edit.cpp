#include "toolband/engine/combo_box_edit.h"

#include <QKeyEvent>

#include "toolband/engine/combo_box_base.h"

namespace lumexo {

ComboBoxEditC::ComboBoxEditC(ComboBoxBaseC& comboBox) : QLineEdit(&comboBox), m_comboBox(comboBox) {
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (onTextChanged)
            onTextChanged(text);
    });
}

void ComboBoxEditC::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            m_comboBox.OnEditEnter();
            return;
        case Qt::Key_Down:
            if (!m_comboBox.IsListOpen()) {
                event->accept();
                m_comboBox.showPopup();
                return;
            }
            break;
        default:
            break;
    }
    QLineEdit::keyPressEvent(event);
}

void ComboBoxEditC::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void ComboBoxEditC::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (onFocusIn)
        onFocusIn();
}

}  // namespace lumexo
