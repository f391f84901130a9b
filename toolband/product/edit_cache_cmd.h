#pragma once
// Lumexo.EditCache: the cache editor over the frame window (tool tip "Edit Cache").

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class EditCacheCmdC final : public CommandC {
  public:
    explicit EditCacheCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
