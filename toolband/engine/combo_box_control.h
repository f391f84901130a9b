#pragma once
// A combo box: a placeholder toolbar button covered by a combo box window listing the
// command's items. With kFixedList the text cannot be typed and the shown text is always the
// selected item; otherwise the edit child shows (and stores) the command's text. Toolbar only.

#include <QPointer>

#include "toolband/engine/control.h"

namespace lumexo {

class ComboBoxBaseC;

class ComboBoxControlC final : public ControlC {
  public:
    explicit ComboBoxControlC(CommandI* command);
    ~ComboBoxControlC() override;

    QWidget* GetWindow() const override;
    [[nodiscard]] bool AttachToMenu(ToolBandC*, PopupMenu*, int, int) override { return false; }
    [[nodiscard]] bool AttachToToolBar(ToolBandC* toolBand, int id) override;
    // At (x + 2, offset), width - 4 wide; the text and edit selection stay as they were.
    void Move(int x, int width) override;
    [[nodiscard]] bool SetFocus() override;
    bool HasFocus() const override;
    void OnEnabledChanged() override;
    void OnTextChanged() override;
    void OnSelectionChanged() override;

    ComboBoxBaseC* comboBox() const;

  protected:
    void OnFlagsChanged() override;

  private:
    QPointer<ComboBoxBaseC> m_window;  // a child of the toolbar window; deleted with the control
};

}  // namespace lumexo
