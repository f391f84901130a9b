#pragma once
// The window of a read-only control: the edit box in read-only mode, without a caret. It
// reports the keyboard focus arriving.

#include <QLineEdit>
#include <functional>

namespace lumexo {

class ReadOnlyBaseC final : public QLineEdit {
  public:
    explicit ReadOnlyBaseC(QWidget* parent);

    std::function<void()> onFocusIn;

  protected:
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace lumexo
