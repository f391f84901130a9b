#pragma once
// Lumexo.EditAutoFill: the AutoFill list dialog, modal over the window that Attach gave, for
// the attached context's product root and key (tool tip "Edit AutoFill"). It keeps nothing of
// its own beyond what Attach stores.

#include "toolband/engine/command.h"

namespace lumexo {

class EditAutoFillCmdC final : public CommandC {
  public:
    EditAutoFillCmdC();
    void OnExecute() override;
};

}  // namespace lumexo
