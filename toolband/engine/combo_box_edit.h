#pragma once
// The edit child of an editable combo box: Enter and Down act on the combo box, every change of
// the text is stored in the command, and the focus arriving is reported.

#include <QLineEdit>
#include <functional>

namespace lumexo {

class ComboBoxBaseC;

class ComboBoxEditC final : public QLineEdit {
  public:
    explicit ComboBoxEditC(ComboBoxBaseC& comboBox);

    std::function<void(const QString& text)> onTextChanged;
    std::function<void()> onFocusIn;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

  private:
    ComboBoxBaseC& m_comboBox;
};

}  // namespace lumexo
