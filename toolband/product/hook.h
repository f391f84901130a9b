#pragma once
// The product's band object: the class {5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40} (ProgID
// "Lumexo.IEHook"), apartment threaded. It embeds the product context, made with the band and
// destroyed with it, and gives the context its share of the browser's events.

#include "toolband/product/context.h"
#include "toolband/product/tool_band_hook.h"

namespace lumexo {

class HookC : public ToolBandHookC {
  public:
    // `timers` drive the context's tick timer.
    explicit HookC(TimerService& timers = SystemTimerService());

    ContextC& context() { return m_context; }

  protected:
    ~HookC() override;
    ToolBandContextC& Context() override { return m_context; }
    // DownloadComplete, BeforeNavigate2 (its Cancel set to the context's answer),
    // NavigateComplete2, DocumentComplete and, when a tab becomes the active one,
    // WindowStateChanged (the security-level command refreshes).
    void OnProductEvent(DISPID dispId, DISPPARAMS& params) override;

  private:
    ContextC m_context;
};

}  // namespace lumexo
