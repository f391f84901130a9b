#include "platform/system/elevation_policy.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_read.h"

namespace lumexo {
namespace {

// The absolute path with links, "." and ".." resolved; nothing when it does not exist.
std::optional<std::string> ResolvedPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

bool PolicyStartsAtMedium(HKEY policies, const std::u16string& subKey, const std::string& program) {
    ScopedHKey policy;
    if (RegOpenKeyEx(policies, subKey, KEY_QUERY_VALUE, policy.Receive()) != ERROR_SUCCESS)
        return false;
    const RegRead<std::u16string> appPath =
        ReadString(policy.Get(), u"AppPath", RegStringTypes::kSz);
    const RegRead<std::u16string> appName =
        ReadString(policy.Get(), u"AppName", RegStringTypes::kSz);
    const RegRead<DWORD> level = ReadDword(policy.Get(), u"Policy");
    if (!appPath || !appName || !level || *level != kElevationPolicySilentMedium)
        return false;
    // File names are case-sensitive here: the listed program and the started one must be the
    // same file by their resolved paths, spelled exactly alike.
    if (appName->empty() || appName->find(u'/') != std::u16string::npos)
        return false;
    std::optional<std::string> listed = ResolvedPath(Utf16ToUtf8(*appPath + u"/" + *appName));
    return listed && *listed == program;
}

}  // namespace

IntegrityLevel ChildIntegrityLevel(const std::string& programPath) {
    IntegrityLevel callerLevel = CurrentIntegrityLevel();
    if (callerLevel != IntegrityLevel::kLow)
        return callerLevel;
    std::optional<std::string> program = ResolvedPath(programPath);
    if (!program)
        return callerLevel;

    ScopedHKey policies;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kElevationPolicyPath, KEY_ENUMERATE_SUB_KEYS,
                     policies.Receive()) != ERROR_SUCCESS)
        return callerLevel;
    std::u16string subKey;
    for (DWORD index = 0; RegEnumKeyEx(policies.Get(), index, &subKey) == ERROR_SUCCESS; ++index) {
        if (PolicyStartsAtMedium(policies.Get(), subKey, *program))
            return IntegrityLevel::kMedium;
    }
    return callerLevel;
}

}  // namespace lumexo
