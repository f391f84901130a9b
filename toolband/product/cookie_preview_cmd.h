#pragma once
// Lumexo.CookiePreview: the read-only Cookie Window. Its text is set by the context (cleared on
// every navigation, refreshed when a document or download completes).

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class CookiePreviewCmdC final : public CommandC {
  public:
    explicit CookiePreviewCmdC(ContextC& context);

  private:
    ContextC& m_context;
};

}  // namespace lumexo
