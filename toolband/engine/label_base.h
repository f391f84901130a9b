#pragma once
// The window of a label control: static text on a transparent background.

#include <QLabel>

namespace lumexo {

class LabelBaseC final : public QLabel {
  public:
    explicit LabelBaseC(QWidget* parent);
};

}  // namespace lumexo
