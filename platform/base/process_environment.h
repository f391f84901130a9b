#pragma once
// Facts a process inherits from its environment: the profile folder that holds everything
// persistent, and the integrity level it runs at.
//
//   LUMEXO_HOME       the profile folder (default ~/.local/share/lumexo)
//   LUMEXO_INTEGRITY  "low" or "medium"; absent means medium. Any other value counts as low,
//                     so a mistyped setting never grants more than it should.
//   LUMEXO_OS_VERSION "major.minor" of the emulated OS (read by platform/system)

#include <string>

namespace lumexo {

inline constexpr const char* kEnvHome = "LUMEXO_HOME";
inline constexpr const char* kEnvIntegrity = "LUMEXO_INTEGRITY";
inline constexpr const char* kEnvOsVersion = "LUMEXO_OS_VERSION";

enum class IntegrityLevel { kLow, kMedium };

// The profile folder, without a trailing "/". Created (mode 0700) when missing; an empty
// string when it cannot be created.
std::string ProfileDirectory();

IntegrityLevel CurrentIntegrityLevel();
const char* IntegrityLevelName(IntegrityLevel level);

// Creates a folder and its missing parents with the given mode; true when it exists after.
bool MakeDirectories(const std::string& path, unsigned mode);

}  // namespace lumexo
