#pragma once
// Lumexo.Home: the maker's home page in the browser.

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class HomeCmdC final : public CommandC {
  public:
    explicit HomeCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
