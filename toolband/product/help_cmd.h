#pragma once
// Lumexo.Help: the help's table of contents in the browser.

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class HelpCmdC final : public CommandC {
  public:
    explicit HelpCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
