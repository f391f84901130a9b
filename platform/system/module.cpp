#include "platform/system/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/text.h"
#include "platform/system/builtin_modules.h"
#include "platform/system/last_error.h"

namespace lumexo {
namespace {

thread_local std::string t_loadDiagnostic;

// Built-in modules handed out and not yet freed. A file module's handle is the loader's own
// (with its own reference count); a built-in one is the address of its table entry.
struct LoadedBuiltin {
    std::shared_ptr<const BuiltinModule> module;
    int references = 0;
};

struct LoadedBuiltins {
    std::mutex mutex;
    std::map<HMODULE, LoadedBuiltin> modules;
};

LoadedBuiltins& TheLoadedBuiltins() {
    static LoadedBuiltins loaded;
    return loaded;
}

HMODULE HandleOf(const BuiltinModule* module) {
    return reinterpret_cast<HMODULE>(const_cast<BuiltinModule*>(module));
}

std::shared_ptr<const BuiltinModule> LoadedBuiltinOf(HMODULE module) {
    LoadedBuiltins& loaded = TheLoadedBuiltins();
    std::lock_guard lock(loaded.mutex);
    auto found = loaded.modules.find(module);
    return found == loaded.modules.end() ? nullptr : found->second.module;
}

// The loader entry of a file module handle, or null when the loader does not know it. With
// glibc a dlopen handle is its link_map; dlinfo confirms it rather than assuming.
link_map* LinkMapOf(HMODULE module) {
    link_map* map = nullptr;
    if (!module || ::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer))
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

}  // namespace

HMODULE LoadLibrary(std::u16string_view path) {
    t_loadDiagnostic.clear();
    if (path.empty()) {
        t_loadDiagnostic = "empty module name";
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (path.find(u'/') == std::u16string_view::npos) {
        std::shared_ptr<const BuiltinModule> module = FindBuiltinModule(path);
        if (!module) {
            t_loadDiagnostic = "no built-in module of that name";
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        HMODULE handle = HandleOf(module.get());
        LoadedBuiltins& loaded = TheLoadedBuiltins();
        std::lock_guard lock(loaded.mutex);
        LoadedBuiltin& entry = loaded.modules[handle];
        entry.module = std::move(module);
        ++entry.references;
        return handle;
    }

    // The loader keeps the name it was given, which GetModuleFileName answers: make it absolute
    // so that a module can find its folder from it.
    std::string file = Utf16ToUtf8(path);
    std::error_code error;
    if (std::filesystem::path absolute = std::filesystem::absolute(file, error); !error)
        file = absolute.lexically_normal().string();
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        t_loadDiagnostic = "no such file";
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        t_loadDiagnostic = why ? why : "the file cannot be loaded";
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

void* GetProcAddress(HMODULE module, std::string_view name) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::string symbol(name);
    if (std::shared_ptr<const BuiltinModule> builtin = LoadedBuiltinOf(module)) {
        auto found = builtin->exports.find(symbol);
        if (found == builtin->exports.end()) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return found->second;
    }
    link_map* map = LinkMapOf(module);
    if (!map) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* address = ::dlsym(module, symbol.c_str());
    // dlsym also searches the module's dependencies; the original platform answers only what
    // the module itself exports.
    Dl_info info;
    link_map* owner = nullptr;
    if (!address ||
        ::dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 ||
        owner != map) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return address;
}

bool FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    {
        LoadedBuiltins& loaded = TheLoadedBuiltins();
        std::lock_guard lock(loaded.mutex);
        if (auto found = loaded.modules.find(module); found != loaded.modules.end()) {
            if (--found->second.references == 0)
                loaded.modules.erase(found);
            return true;
        }
    }
    if (!LinkMapOf(module) || ::dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

std::u16string GetModuleFileName(HMODULE module) {
    std::string path;
    if (!module) {
        path = ExecutablePath();
    } else if (std::shared_ptr<const BuiltinModule> builtin = LoadedBuiltinOf(module)) {
        return builtin->name;
    } else if (link_map* map = LinkMapOf(module)) {
        // The executable's own entry has no name.
        path = map->l_name && *map->l_name ? map->l_name : ExecutablePath();
    }
    if (path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return {};
    }
    return Utf8ToUtf16(path);
}

HMODULE GetModuleHandleFromAddress(const void* address) {
    Dl_info info;
    link_map* map = nullptr;
    if (!address ||
        ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(map);
}

bool IsBuiltinModule(HMODULE module) {
    return module && LoadedBuiltinOf(module) != nullptr;
}

std::string ModuleLoadDiagnostic() {
    return t_loadDiagnostic;
}

}  // namespace lumexo
