#pragma once
// Self-registration of installed modules: the module is loaded into the installer's process
// and its own entry point (DllRegisterServer or DllUnregisterServer, extern "C", taking
// nothing and answering an HRESULT) writes or removes its registration.

#include <string>

#include "platform/base/win_types.h"

namespace lumexo::installer {

enum class Registration { kRegister, kUnregister };

// The entry point's HRESULT; HRESULT_FROM_WIN32 of the loader's error when the module cannot
// be loaded or lacks the entry point, with the loader's words in `diagnostic`.
[[nodiscard]] HRESULT CallRegistrationEntry(const std::string& modulePath,
                                            Registration registration,
                                            std::string* diagnostic);

}  // namespace lumexo::installer
