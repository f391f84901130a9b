#pragma once
// The version of the emulated operating system, answered the way the original platform's
// GetVersionEx answers it. The product derives its "OS version class" from it (Windows 9x,
// NT 5.0, NT 5.1+, NT 6.x ...), which decides whether the Protected Mode paths are live.
//
// The version comes from LUMEXO_OS_VERSION, inherited by child processes:
//   "6.0"       NT 6.0 (the platform id VER_PLATFORM_WIN32_NT)
//   "9x:4.10"   Windows 4.10 of the 9x family (VER_PLATFORM_WIN32_WINDOWS)
// Absent or malformed text gives the default, NT 6.0. A process-wide override, for tests of a
// single process, takes precedence over the environment.

#include <optional>
#include <string_view>

#include "platform/base/win_types.h"

namespace lumexo {

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OsVersionInfo {
    DWORD majorVersion = 6;
    DWORD minorVersion = 0;
    DWORD platformId = VER_PLATFORM_WIN32_NT;

    friend bool operator==(const OsVersionInfo&, const OsVersionInfo&) = default;
};

// Always succeeds; the bool keeps the original call's shape (callers test it).
bool GetVersionEx(OsVersionInfo* info);

// The version named by a LUMEXO_OS_VERSION text; nothing when the text is malformed. Each
// number is 1 to 5 decimal digits; no spaces, signs or further parts are accepted.
std::optional<OsVersionInfo> ParseOsVersion(std::string_view text);

// Makes GetVersionEx answer `version` in this process until cleared (tests only).
void SetOsVersionOverride(const OsVersionInfo& version);
void ClearOsVersionOverride();

}  // namespace lumexo
