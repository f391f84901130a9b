#pragma once
// The read-access tool: lets everyone read one file.

#include <string_view>

namespace lumexo {

inline constexpr size_t kPermitReadMaxPath = 259;

// Adds read access for everyone to the file named by the whole command line (in the ANSI code
// page; nothing is unquoted or split). Quietly does nothing when the path is too long or the
// file's permissions cannot be read or written. True when access was granted.
bool PermitRead(std::string_view ansiCommandLine);

}  // namespace lumexo
