#include "platform/system/protected_mode.h"

#include "platform/base/process_environment.h"

namespace lumexo {
namespace {

HRESULT IsProtectedModeProcess(bool* result) {
    if (!result)
        return E_POINTER;
    *result = CurrentIntegrityLevel() == IntegrityLevel::kLow;
    return S_OK;
}

HRESULT GetWriteableHKCU(HKEY* key) {
    if (!key)
        return E_POINTER;
    if (CurrentIntegrityLevel() != IntegrityLevel::kLow)
        return E_NOTIMPL;
    HKEY opened = kNullHKey;
    LSTATUS status = RegCreateKeyEx(HKEY_CURRENT_USER, kLowRegistryPath, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, &opened);
    if (status != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(status);
    *key = opened;
    return S_OK;
}

}  // namespace

BuiltinModule IeFrameModule() {
    IEIsProtectedModeProcessFunction isProtected = &IsProtectedModeProcess;
    IEGetWriteableHKCUFunction getWriteable = &GetWriteableHKCU;
    return BuiltinModule{
        std::u16string(kIeFrameModuleName),
        {{"IEIsProtectedModeProcess", ExportAddress(isProtected)},
         {"IEGetWriteableHKCU", ExportAddress(getWriteable)}},
    };
}

}  // namespace lumexo
