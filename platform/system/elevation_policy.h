#pragma once
// The integrity level a started program gets.
//
// A child inherits its starter's level (LUMEXO_INTEGRITY in its environment), with one
// exception that the browser's elevation policy grants: a low-integrity starter gets a
// medium-integrity child when a subkey of
//   HKEY_LOCAL_MACHINE\Software\Microsoft\Internet Explorer\Low Rights\ElevationPolicy
// lists the program with AppPath = its folder and AppName = its file name (both REG_SZ) and
// Policy = 3 (REG_DWORD: start at medium integrity without asking). Listed and started program
// must be the same file by their resolved paths, spelled exactly alike: file names are
// case-sensitive here, so another spelling is another program. Every other policy keeps the child
// low. A medium starter's children stay medium.

#include <string>
#include <string_view>

#include "platform/base/process_environment.h"
#include "platform/base/win_types.h"

namespace lumexo {

inline constexpr std::u16string_view kElevationPolicyPath =
    u"Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";

// The policy value that starts a listed program at medium integrity silently.
inline constexpr DWORD kElevationPolicySilentMedium = 3;

// The level of a child running `programPath` (an absolute path, UTF-8) started by this process.
IntegrityLevel ChildIntegrityLevel(const std::string& programPath);

}  // namespace lumexo
