#include "platform/installer/self_registration.h"

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/module.h"

namespace lumexo::installer {

HRESULT CallRegistrationEntry(const std::string& modulePath,
                              Registration registration,
                              std::string* diagnostic) {
    const char* entryPoint =
        registration == Registration::kRegister ? "DllRegisterServer" : "DllUnregisterServer";
    HMODULE module = LoadLibrary(U16(modulePath));
    if (!module) {
        *diagnostic = "cannot load " + modulePath + ": " + ModuleLoadDiagnostic();
        return HRESULT_FROM_WIN32(static_cast<LSTATUS>(GetLastError()));
    }
    using EntryPoint = HRESULT (*)();
    auto entry = GetProcAddressAs<EntryPoint>(module, entryPoint);
    HRESULT result;
    if (entry) {
        result = entry();
    } else {
        *diagnostic = modulePath + " has no entry point " + entryPoint;
        result = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    // Dropping our reference; a module that stays in use elsewhere in the process stays.
    (void)FreeLibrary(module);
    return result;
}

}  // namespace lumexo::installer
