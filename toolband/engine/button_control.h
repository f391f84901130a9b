#pragma once
// A button: a toolbar button (check style with kToggleButton) or a menu item. It shows its
// command's state, caption, tool tip and image, and clicks its command.

#include "toolband/engine/control.h"

namespace lumexo {

class ButtonControlC : public ControlC {
  public:
    ButtonControlC(CommandI* command, std::u16string_view caption);

    [[nodiscard]] bool AttachToMenu(ToolBandC* toolBand,
                                    PopupMenu* menu,
                                    int position,
                                    int id) override;

    // Rewrites the toolbar button from the control: its state only, or also its image, text
    // and style; a changed button width is stored and re-lays out the toolbar.
    void Update(ButtonUpdate what);

    void OnEnabledChanged() override;
    void OnImageChanged() override;
    void OnToolTipChanged() override;
    void OnTextChanged() override;
    void OnCheckedChanged() override;

  protected:
    ButtonControlC(ControlKind kind, CommandI* command, std::u16string_view caption);
    bool InMenu() const { return m_menu != nullptr; }
};

}  // namespace lumexo
