#include "platform/system/write_access.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/system/last_error.h"
#include "platform/system/posix_path.h"

namespace lumexo {
namespace {

std::optional<std::string> CanonicalPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::string> PathOfOpenFolder(int fd) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    char buffer[PATH_MAX];
    ssize_t length = ::readlink(link.c_str(), buffer, sizeof(buffer));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer))
        return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

bool IsInsideLowFolders(const std::string& canonicalFolder) {
    for (const std::string& root : LowIntegrityWritableFolders()) {
        std::optional<std::string> canonicalRoot = CanonicalPath(root);
        if (!canonicalRoot)
            continue;
        if (canonicalFolder == *canonicalRoot || canonicalFolder.starts_with(*canonicalRoot + "/"))
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> LowIntegrityWritableFolders() {
    std::string profile = ProfileDirectory();
    if (profile.empty())
        return {};
    return {profile + "/Temp/Low", profile + "/LocalLow"};
}

DWORD OpenWritableEntry(const std::string& path, WritableEntry* entry) {
    if (path.empty())
        return ERROR_PATH_NOT_FOUND;
    std::optional<PathParts> parts = SplitPath(path);
    if (!parts)
        return ERROR_ACCESS_DENIED;
    ScopedFd folder(::open(parts->parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        int error = errno;
        return error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error);
    }
    IntegrityLevel level = CurrentIntegrityLevel();
    if (level == IntegrityLevel::Low) {
        std::optional<std::string> canonical = PathOfOpenFolder(folder.Get());
        if (!canonical || !IsInsideLowFolders(*canonical))
            return ERROR_ACCESS_DENIED;
    }
    entry->folder = std::move(folder);
    entry->name = std::move(parts->name);
    entry->level = level;
    return ERROR_SUCCESS;
}

}  // namespace lumexo
