#pragma once
// Lumexo.EditVisitedUrls: the visited-URL editor over the frame window (tool tip "Edit Visited
// URLs").

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class EditVisitedUrlsCmdC final : public CommandC {
  public:
    explicit EditVisitedUrlsCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
