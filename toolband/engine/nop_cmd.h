#pragma once
// ToolBand.Nop: the command of controls that name none, and of the toolbar's error label. It is
// enabled and does nothing.

#include "toolband/engine/command.h"

namespace lumexo {

inline constexpr const char* kNopCommandName = "ToolBand.Nop";

class NopCmdC final : public CommandC {
  public:
    NopCmdC() {
        SetName(kNopCommandName);
        SetEnabled(true);
    }
};

}  // namespace lumexo
