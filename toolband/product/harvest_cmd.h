#pragma once
// Lumexo.Harvest: collects the proxy addresses of the current page into the proxy list.

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class HarvestCmdC final : public CommandC {
  public:
    explicit HarvestCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
