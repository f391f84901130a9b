#include "host/engine/toolbar_registry.h"

#include "platform/registry/registry.h"
#include "platform/registry/registry_read.h"

namespace lumexo::host {

std::vector<CLSID> RegisteredToolbars() {
    std::vector<CLSID> clsids;
    ScopedHKey key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kToolbarKey, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return clsids;
    for (DWORD index = 0;; ++index) {
        std::u16string name;
        if (RegEnumValue(key.Get(), index, &name, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (auto clsid = Guid::Parse(name))
            clsids.push_back(*clsid);
    }
    return clsids;
}

std::string ToolbarRegistryProblem() {
    ScopedHKey key;
    const LSTATUS status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kToolbarKey, KEY_READ, key.Receive());
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
        return {};
    std::string diagnostic = RegistryDiagnostic();
    return diagnostic.empty() ? "The registry answered error " + std::to_string(status) + "."
                              : diagnostic;
}

std::optional<std::u16string> InprocServerOf(const CLSID& clsid) {
    RegRead<std::u16string> path =
        ReadString(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid.ToString() + u"\\InprocServer32", u"");
    if (!path || path->empty())
        return std::nullopt;
    return *std::move(path);
}

}  // namespace lumexo::host
