#pragma once
// A separator: a 6-pixel separator button on the toolbar, a separator line in a menu (always
// appended at the end of the menu, whatever the position asked for).

#include "toolband/engine/control.h"

namespace lumexo {

class SeparatorControlC final : public ControlC {
  public:
    SeparatorControlC();

    [[nodiscard]] bool AttachToMenu(ToolBandC* toolBand,
                                    PopupMenu* menu,
                                    int position,
                                    int id) override;
    // Separators have nothing to update.
    void Update(ButtonUpdate /*what*/) {}
};

}  // namespace lumexo
