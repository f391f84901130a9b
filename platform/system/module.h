#pragma once
// Modules: shared objects loaded from files (dlopen, RTLD_NOW | RTLD_LOCAL) and the platform's
// built-in modules (builtin_modules.h), behind one handle type as on the original platform.
//
// Loading the same module again answers the same handle and counts one more reference;
// FreeLibrary drops one, and the module goes when none is left. A file module's handle is
// its dynamic loader entry, the same one that GetModuleHandleFromAddress answers for an
// address inside it. All functions are thread-safe.

#include <string>
#include <string_view>

namespace lumexo {

struct ModuleHandleTag;
using HMODULE = ModuleHandleTag*;

// A path holding "/" is loaded from that file; a bare name is looked up among the built-in
// modules (without case) and nowhere else, so no library of the system is ever loaded by a
// name. Null on failure, with GetLastError(): ERROR_MOD_NOT_FOUND (no such file or built-in
// module), ERROR_BAD_EXE_FORMAT (the file cannot be loaded: ModuleLoadDiagnostic() says why).
HMODULE LoadLibrary(std::u16string_view path);

// The address of a function the module itself exports (not one of its dependencies'), or null
// with ERROR_PROC_NOT_FOUND (ERROR_INVALID_HANDLE for a handle that is not loaded).
void* GetProcAddress(HMODULE module, std::string_view name);

template <typename Function>
Function GetProcAddressAs(HMODULE module, std::string_view name) {
    return reinterpret_cast<Function>(GetProcAddress(module, name));
}

// Drops one reference; false (ERROR_INVALID_HANDLE) for a handle that is not loaded.
[[nodiscard]] bool FreeLibrary(HMODULE module);

// The module's file path; for null, the running executable's. A built-in module answers its
// name. Empty on failure (ERROR_INVALID_HANDLE).
std::u16string GetModuleFileName(HMODULE module);

// The handle of the loaded file module (or the executable) that contains `address`, without
// taking a reference: not to be passed to FreeLibrary. Null when no module contains it.
HMODULE GetModuleHandleFromAddress(const void* address);

// Whether `module` is a loaded built-in module (which has no file and no resources).
bool IsBuiltinModule(HMODULE module);

// The dynamic loader's words for the last failed LoadLibrary of this thread.
std::string ModuleLoadDiagnostic();

}  // namespace lumexo
