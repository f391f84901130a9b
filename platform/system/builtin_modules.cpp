/*
 * Keeps a process-wide table of modules that can be found by name, each an immutable entry behind
 * a shared_ptr. Every public function locks the table's one mutex, and lookups hand out shared
 * ownership, so an entry survives its removal for as long as a caller holds it.
 */
#include "platform/system/builtin_modules.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/text.h"
#include "platform/system/protected_mode.h"

namespace lumexo {
namespace {

using Table = std::vector<std::shared_ptr<const BuiltinModule>>;

Table DefaultTable() {
    return {std::make_shared<const BuiltinModule>(IeFrameModule())};
}

struct BuiltinTable {
    std::mutex mutex;
    Table modules = DefaultTable();
};

// Built on first use, which C++ makes thread-safe.
BuiltinTable& TheTable() {
    static BuiltinTable table;
    return table;
}

}  // namespace

void RegisterBuiltinModule(BuiltinModule module) {
    auto entry = std::make_shared<const BuiltinModule>(std::move(module));
    BuiltinTable& table = TheTable();
    std::lock_guard lock(table.mutex);
    // Compares with entry->name because `module` has been moved from. Erasing and adding under one
    // lock keeps names unique and shows no gap to a concurrent lookup.
    std::erase_if(table.modules, [&](const auto& existing) {
        return EqualsIgnoreCase(existing->name, entry->name);
    });
    table.modules.push_back(std::move(entry));
}

bool UnregisterBuiltinModule(std::u16string_view name) {
    BuiltinTable& table = TheTable();
    std::lock_guard lock(table.mutex);
    return std::erase_if(table.modules, [&](const auto& existing) {
               return EqualsIgnoreCase(existing->name, name);
           }) > 0;
}

void ResetBuiltinModules() {
    BuiltinTable& table = TheTable();
    std::lock_guard lock(table.mutex);
    // Runs with the mutex held, so building the defaults must not call back into these functions.
    table.modules = DefaultTable();
}

std::shared_ptr<const BuiltinModule> FindBuiltinModule(std::u16string_view name) {
    BuiltinTable& table = TheTable();
    std::lock_guard lock(table.mutex);
    for (const auto& module : table.modules) {
        if (EqualsIgnoreCase(module->name, name))
            return module;
    }
    return nullptr;
}

}  // namespace lumexo
