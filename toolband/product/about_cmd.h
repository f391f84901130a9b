#pragma once
// Lumexo.About: the about dialog.

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class AboutCmdC final : public CommandC {
  public:
    explicit AboutCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
