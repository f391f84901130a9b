#pragma once
// Lumexo.EditTypedUrls: the typed-URL editor over the frame window (tool tip "Edit Typed URL's").

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class EditTypedUrlsCmdC final : public CommandC {
  public:
    explicit EditTypedUrlsCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
