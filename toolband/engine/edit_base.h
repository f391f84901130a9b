#pragma once
// The window of an edit control: a one-line edit box with a sunken edge. Enter hands the text
// on (and is swallowed: no beep, no new line), every change of the text is reported, and so is
// the keyboard focus arriving.

#include <QLineEdit>
#include <functional>

namespace lumexo {

class EditBaseC : public QLineEdit {
  public:
    explicit EditBaseC(QWidget* parent);

    std::function<void(const QString& text)> onEnter;
    std::function<void(const QString& text)> onTextChanged;
    std::function<void()> onFocusIn;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace lumexo
