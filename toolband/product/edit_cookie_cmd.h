#pragma once
// Lumexo.EditCookie: the cookie editor for the current page, then a fresh cookie preview (tool tip
// "Edit Cookie").

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class EditCookieCmdC final : public CommandC {
  public:
    explicit EditCookieCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
