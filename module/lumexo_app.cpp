#include "module/lumexo_app.h"

#include "module/module_hook.h"
#include "module/orvane_com_module.h"
#include "platform/system/module.h"
#include "toolband/engine/module_path.h"
#include "toolband/product/product_ids.h"

namespace lumexo {
namespace {

// The registration script of the band object: resource "REGISTRY" 101.
constexpr int kBandRegistryResource = 101;

HMODULE ThisModule() {
    return GetModuleHandleFromAddress(reinterpret_cast<const void*>(&ThisModule));
}

}  // namespace

bool CLumexoApp::InitInstance() {
    OrvaneComModuleC& module = TheModule();
    module.Init({{CLSID_IEHook,
                  [&module]() -> ComPtr<IUnknown> {
                      ComPtr<ModuleHookC> hook(new ModuleHookC(module));
                      return ComPtr<IUnknown>(static_cast<IObjectWithSite*>(hook.Get()));
                  },
                  kBandRegistryResource}},
                LIBID_LUMEXOLib, ThisModule());
    RecordModulePath(GetModuleFileName(ThisModule()));
    m_running = true;
    return true;
}

int CLumexoApp::ExitInstance() {
    TheModule().Term();
    m_running = false;
    return 0;
}

CLumexoApp& TheApp() {
    static CLumexoApp app;
    return app;
}

}  // namespace lumexo
