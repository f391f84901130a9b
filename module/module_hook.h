#pragma once
// The band object as the module's class factory makes it: a HookC that counts on the module's
// lock count for as long as it lives, so the module stays loaded while any band exists, and
// whose context has the product's features before it is sited.

#include "module/com_module.h"
#include "module/module_features.h"
#include "toolband/product/hook.h"

namespace lumexo {

class ModuleHookC final : public HookC {
  public:
    explicit ModuleHookC(ComModuleC& module) : m_module(module) {
        m_module.Lock();
        context().SetFeatures(MakeProductFeatures());
    }

  protected:
    ~ModuleHookC() override { m_module.Unlock(); }

  private:
    ComModuleC& m_module;
};

}  // namespace lumexo
