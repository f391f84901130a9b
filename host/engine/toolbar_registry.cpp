#include "host/engine/toolbar_registry.h"

#include "platform/registry/registry.h"

namespace lumexo::host {
namespace {

// A string value's text without its terminator.
std::optional<std::u16string> ReadString(HKEY key, std::u16string_view name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::nullopt;
    std::u16string text(size / sizeof(char16_t), u'\0');
    if (RegQueryValueEx(key, name, &type, text.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(size / sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

}  // namespace

std::vector<CLSID> RegisteredToolbars() {
    std::vector<CLSID> clsids;
    HKEY key = kNullHKey;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kToolbarKey, KEY_READ, &key) != ERROR_SUCCESS)
        return clsids;
    for (DWORD index = 0;; ++index) {
        std::u16string name;
        if (RegEnumValue(key, index, &name, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (auto clsid = Guid::Parse(name))
            clsids.push_back(*clsid);
    }
    RegCloseKey(key);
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
    HKEY key = kNullHKey;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid.ToString() + u"\\InprocServer32",
                     KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    auto path = ReadString(key, u"");
    RegCloseKey(key);
    if (path && path->empty())
        return std::nullopt;
    return path;
}

}  // namespace lumexo::host
