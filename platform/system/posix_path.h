#pragma once
// Small helpers over POSIX path text shared by the file functions of this folder.

#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace lumexo {

struct PathParts {
    std::string parent;  // "." for a bare name, "/" for an entry of the root
    std::string name;    // never empty, ".", ".." or containing "/"
};

// Splits `path` at its last "/" after dropping trailing "/". Nothing for "", "/", or a path
// whose last component is "." or "..".
std::optional<PathParts> SplitPath(const std::string& path);

// The error for a path that does not exist: ERROR_FILE_NOT_FOUND when its folder exists,
// ERROR_PATH_NOT_FOUND when the folder is missing too.
DWORD MissingPathError(const std::string& path);

}  // namespace lumexo
