#pragma once
// A read-only text box: a placeholder toolbar button covered by a read-only edit window that
// always shows the command's text. Toolbar only.

#include <QPointer>

#include "toolband/engine/control.h"

namespace lumexo {

class ReadOnlyBaseC;

class ReadOnlyControlC final : public ControlC {
  public:
    explicit ReadOnlyControlC(CommandI* command);
    ~ReadOnlyControlC() override;

    QWidget* GetWindow() const override;
    [[nodiscard]] bool AttachToMenu(ToolBandC*, PopupMenu*, int, int) override { return false; }
    [[nodiscard]] bool AttachToToolBar(ToolBandC* toolBand, int id) override;
    // As the edit box: at (x + 2, offset), width - 4 wide, as high as the control.
    void Move(int x, int width) override;
    bool HasFocus() const override;
    void OnTextChanged() override;

  protected:
    void OnFlagsChanged() override;

  private:
    QPointer<ReadOnlyBaseC> m_window;  // a child of the toolbar window; deleted with the control
};

}  // namespace lumexo
