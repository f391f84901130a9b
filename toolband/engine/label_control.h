#pragma once
// A label: a placeholder toolbar button covered by a static text window showing the command's
// text, or the control's own caption while the command has none. Toolbar only.

#include <QPointer>

#include "toolband/engine/control.h"

namespace lumexo {

class LabelBaseC;

class LabelControlC final : public ControlC {
  public:
    static constexpr int kWindowId = 0xFFFF;

    LabelControlC(CommandI* command, std::u16string_view caption);
    ~LabelControlC() override;

    QWidget* GetWindow() const override;
    [[nodiscard]] bool AttachToMenu(ToolBandC*, PopupMenu*, int, int) override { return false; }
    [[nodiscard]] bool AttachToToolBar(ToolBandC* toolBand, int id) override;
    // At (x + 4, d), width - 6 wide and d + 12 high, d being the text's top.
    void Move(int x, int width) override;
    void OnTextChanged() override;

    // The text's top: height / 2 - 7 for heights above 14, else 0.
    int TextTop() const;

  protected:
    void OnFlagsChanged() override;

  private:
    QPointer<LabelBaseC> m_window;  // a child of the toolbar window; deleted with the control
};

}  // namespace lumexo
