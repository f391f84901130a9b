#pragma once
// Lumexo.SelectProxy: the Select Proxy combo box. Its items are the proxies; a chosen line goes
// to the context's OnProxyChosen.

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class SelectProxyCmdC final : public CommandC {
  public:
    explicit SelectProxyCmdC(ContextC& context);
    void OnTextEntered(std::u16string_view text) override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
