#include "platform/system/elevation_policy.h"

#include <optional>

#include "platform/base/text.h"
#include "platform/registry/registry.h"

namespace lumexo {
namespace {

std::optional<std::u16string> ReadString(HKEY key, std::u16string_view name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::u16string text(size / sizeof(char16_t), u'\0');
    if (RegQueryValueEx(key, name, &type, text.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(size / sizeof(char16_t));
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

std::optional<DWORD> ReadDword(HKEY key, std::u16string_view name) {
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueEx(key, name, &type, &value, &size) != ERROR_SUCCESS || type != REG_DWORD ||
        size != sizeof(value))
        return std::nullopt;
    return value;
}

bool PolicyStartsAtMedium(HKEY policies,
                          const std::u16string& subKey,
                          std::u16string_view folder,
                          std::u16string_view name) {
    ScopedHKey policy;
    if (RegOpenKeyEx(policies, subKey, KEY_QUERY_VALUE, policy.Receive()) != ERROR_SUCCESS)
        return false;
    std::optional<std::u16string> appPath = ReadString(policy.Get(), u"AppPath");
    std::optional<std::u16string> appName = ReadString(policy.Get(), u"AppName");
    std::optional<DWORD> level = ReadDword(policy.Get(), u"Policy");
    if (!appPath || !appName || level != kElevationPolicySilentMedium)
        return false;
    std::u16string_view listedFolder = *appPath;
    while (listedFolder.size() > 1 && listedFolder.back() == u'/')
        listedFolder.remove_suffix(1);
    return EqualsIgnoreCase(listedFolder, folder) && EqualsIgnoreCase(*appName, name);
}

}  // namespace

IntegrityLevel ChildIntegrityLevel(const std::string& programPath) {
    IntegrityLevel callerLevel = CurrentIntegrityLevel();
    if (callerLevel != IntegrityLevel::Low)
        return callerLevel;
    std::u16string program = Utf8ToUtf16(programPath);
    size_t slash = program.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return callerLevel;
    std::u16string_view folder = std::u16string_view(program).substr(0, slash == 0 ? 1 : slash);
    std::u16string_view name = std::u16string_view(program).substr(slash + 1);

    ScopedHKey policies;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kElevationPolicyPath, KEY_ENUMERATE_SUB_KEYS,
                     policies.Receive()) != ERROR_SUCCESS)
        return callerLevel;
    std::u16string subKey;
    for (DWORD index = 0; RegEnumKeyEx(policies.Get(), index, &subKey) == ERROR_SUCCESS; ++index) {
        if (PolicyStartsAtMedium(policies.Get(), subKey, folder, name))
            return IntegrityLevel::Medium;
    }
    return callerLevel;
}

}  // namespace lumexo
