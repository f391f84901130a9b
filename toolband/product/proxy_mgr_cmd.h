#pragma once
// Lumexo.ProxyMgr: the proxies page in the browser, with the tick timer.

#include "toolband/engine/command.h"

namespace lumexo {

class ContextC;

class ProxyMgrCmdC final : public CommandC {
  public:
    explicit ProxyMgrCmdC(ContextC& context);
    void OnExecute() override;

  private:
    ContextC& m_context;
};

}  // namespace lumexo
