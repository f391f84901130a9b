#pragma once
// An edit box: a placeholder toolbar button covered by an edit window. Enter calls EnterText
// with the window's text; every change stores the text in the command (StoreText) when it
// differs, so the command always holds what is typed. Toolbar only.

#include <QPointer>

#include "toolband/engine/control.h"

namespace lumexo {

class EditBaseC;

class EditControlC final : public ControlC {
  public:
    explicit EditControlC(CommandI* command);
    ~EditControlC() override;

    QWidget* GetWindow() const override;
    [[nodiscard]] bool AttachToMenu(ToolBandC*, PopupMenu*, int, int) override { return false; }
    [[nodiscard]] bool AttachToToolBar(ToolBandC* toolBand, int id) override;
    // At (x + 2, offset), width - 4 wide, as high as the control.
    void Move(int x, int width) override;
    [[nodiscard]] bool SetFocus() override;
    bool HasFocus() const override;
    void OnEnabledChanged() override;
    void OnTextChanged() override;

  protected:
    void OnFlagsChanged() override;

  private:
    QPointer<EditBaseC> m_window;  // a child of the toolbar window; deleted with the control
};

}  // namespace lumexo
