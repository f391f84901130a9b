#include "toolband/engine/label_base.h"

namespace lumexo {

LabelBaseC::LabelBaseC(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAutoFillBackground(false);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(false);
}

}  // namespace lumexo
