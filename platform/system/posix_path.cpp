#include "platform/system/posix_path.h"

#include <sys/stat.h>

namespace lumexo {

std::optional<PathParts> SplitPath(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    if (trimmed.empty() || trimmed == "/")
        return std::nullopt;
    PathParts parts;
    size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) {
        parts.parent = ".";
        parts.name = trimmed;
    } else {
        parts.parent = slash == 0 ? "/" : trimmed.substr(0, slash);
        parts.name = trimmed.substr(slash + 1);
    }
    if (parts.name == "." || parts.name == "..")
        return std::nullopt;
    return parts;
}

DWORD MissingPathError(const std::string& path) {
    std::optional<PathParts> parts = SplitPath(path);
    if (!parts)
        return ERROR_PATH_NOT_FOUND;
    struct stat st;
    if (::stat(parts->parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

}  // namespace lumexo
