// The four exports of Lumexo.dll and its entry point. Everything else the module holds is
// hidden: its libraries are linked with their symbols excluded, so the module can be unloaded.
#include "module/lumexo_app.h"
#include "module/make_visible.h"
#include "module/orvane_com_module.h"
#include "platform/base/trace_log.h"
#include "toolband/product/product_ids.h"

namespace {

// Process attach and detach. A static object of this file: whatever InitInstance makes (the
// COM module, the module tables) is complete before it is, so it is destroyed after
// ExitInstance has run.
struct ModuleEntryPoint {
    // A loader has no answer to give back here; a module that did not start says so in the trace.
    ModuleEntryPoint() {
        if (!lumexo::TheApp().InitInstance())
            lumexo::Trace(u"module: start-up failed");
    }
    ~ModuleEntryPoint() { lumexo::TheApp().ExitInstance(); }
};

const ModuleEntryPoint g_entryPoint;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) lumexo::HRESULT DllCanUnloadNow() {
    return lumexo::TheModule().GetLockCount() == 0 ? lumexo::S_OK : lumexo::S_FALSE;
}

__attribute__((visibility("default"))) lumexo::HRESULT DllGetClassObject(lumexo::REFCLSID clsid,
                                                                         lumexo::REFIID iid,
                                                                         void** object) {
    return lumexo::TheModule().GetClassObject(clsid, iid, object);
}

__attribute__((visibility("default"))) lumexo::HRESULT DllRegisterServer() {
    const lumexo::HRESULT result = lumexo::TheModule().RegisterServer(true);
    // The new toolbar is made visible through a browser started for it; that step never fails
    // the registration.
    if (!lumexo::MakeToolbarVisible(lumexo::CLSID_IEHook))
        lumexo::Trace(u"module: the new toolbar could not be made visible");
    return result;
}

__attribute__((visibility("default"))) lumexo::HRESULT DllUnregisterServer() {
    return lumexo::TheModule().UnregisterServer(true);
}

}  // extern "C"
