#pragma once
// Modules built into this platform rather than loaded from files: the original platform's
// system libraries that the product reaches through LoadLibrary / GetProcAddress, such as
// "ieframe.dll" (protected_mode.h). LoadLibrary finds them by name, compared without case.
//
// The table starts with the platform's own modules. Tests may add a module or replace one of
// the same name (for example an "ieframe.dll" that reports a failure); handles already loaded
// keep the module they were given. All functions are thread-safe.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace lumexo {

struct BuiltinModule {
    std::u16string name;                   // e.g. u"ieframe.dll"
    std::map<std::string, void*> exports;  // function name -> address of the function
};

// Adds `module`, replacing a module of the same name.
void RegisterBuiltinModule(BuiltinModule module);
// Removes the module of that name; false when there is none.
[[nodiscard]] bool UnregisterBuiltinModule(std::u16string_view name);
// Restores the platform's own table.
void ResetBuiltinModules();

std::shared_ptr<const BuiltinModule> FindBuiltinModule(std::u16string_view name);

// The address of a function as a table entry.
template <typename Function>
void* ExportAddress(Function* function) {
    return reinterpret_cast<void*>(function);
}

}  // namespace lumexo
