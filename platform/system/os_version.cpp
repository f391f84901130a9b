#include "platform/system/os_version.h"

#include <cstdlib>
#include <mutex>

#include "platform/base/process_environment.h"

namespace lumexo {
namespace {

std::mutex g_overrideMutex;
std::optional<OsVersionInfo> g_override;

// One to five decimal digits at the front of `text`, consumed.
std::optional<DWORD> TakeNumber(std::string_view& text) {
    size_t digits = 0;
    DWORD value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        if (digits == 5)
            return std::nullopt;
        value = value * 10 + static_cast<DWORD>(text[digits] - '0');
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

}  // namespace

std::optional<OsVersionInfo> ParseOsVersion(std::string_view text) {
    OsVersionInfo info;
    info.platformId = VER_PLATFORM_WIN32_NT;
    constexpr std::string_view k9xPrefix = "9x:";
    if (text.size() >= k9xPrefix.size() && (text[0] == '9') && (text[1] == 'x' || text[1] == 'X') &&
        text[2] == ':') {
        info.platformId = VER_PLATFORM_WIN32_WINDOWS;
        text.remove_prefix(k9xPrefix.size());
    }
    std::optional<DWORD> major = TakeNumber(text);
    if (!major || text.empty() || text.front() != '.')
        return std::nullopt;
    text.remove_prefix(1);
    std::optional<DWORD> minor = TakeNumber(text);
    if (!minor || !text.empty())
        return std::nullopt;
    info.majorVersion = *major;
    info.minorVersion = *minor;
    return info;
}

bool GetVersionEx(OsVersionInfo* info) {
    if (!info)
        return false;
    {
        std::lock_guard lock(g_overrideMutex);
        if (g_override) {
            *info = *g_override;
            return true;
        }
    }
    *info = OsVersionInfo{};
    if (const char* text = std::getenv(kEnvOsVersion); text && *text) {
        if (std::optional<OsVersionInfo> parsed = ParseOsVersion(text))
            *info = *parsed;
    }
    return true;
}

void SetOsVersionOverride(const OsVersionInfo& version) {
    std::lock_guard lock(g_overrideMutex);
    g_override = version;
}

void ClearOsVersionOverride() {
    std::lock_guard lock(g_overrideMutex);
    g_override.reset();
}

}  // namespace lumexo
