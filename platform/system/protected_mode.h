#pragma once
// The Protected Mode functions of the built-in module "ieframe.dll". The product reaches them
// only through LoadLibrary(u"ieframe.dll") and GetProcAddress, by these names and types:
//
//   "IEIsProtectedModeProcess"  HRESULT (bool* result)
//       S_OK with *result = true exactly when this process runs at low integrity;
//       E_POINTER for a null result.
//   "IEGetWriteableHKCU"        HRESULT (HKEY* key)
//       For a low-integrity process: opens (creating it when missing)
//       HKEY_CURRENT_USER\Software\Microsoft\Internet Explorer\LowRegistry with KEY_ALL_ACCESS
//       and answers S_OK; the caller closes the key. The function exists for Protected Mode
//       processes only: any other caller gets E_NOTIMPL (never E_ACCESSDENIED, which callers
//       read as "in Protected Mode") and *key is left unchanged, as on any failure; a failing
//       registry call gives HRESULT_FROM_WIN32 of its error.

#include "platform/base/win_types.h"
#include "platform/registry/registry.h"
#include "platform/system/builtin_modules.h"

namespace lumexo {

inline constexpr std::u16string_view kIeFrameModuleName = u"ieframe.dll";

using IEIsProtectedModeProcessFunction = HRESULT (*)(bool* result);
using IEGetWriteableHKCUFunction = HRESULT (*)(HKEY* key);

// The module as the built-in table holds it.
BuiltinModule IeFrameModule();

}  // namespace lumexo
