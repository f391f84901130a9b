/*
 * Opens files for writing relative to a parent folder that is already held open, with stricter
 * checks at low integrity. OpenWritableEntry splits the path, opens the folder and, for a low
 * caller, compares that descriptor's real path with the writable roots. OpenFileForWriting then
 * opens the name under the descriptor and examines the file before emptying it. Errors are
 * returned as codes, and the output parameters are filled only on success.
 */
#include "platform/system/write_access.h"

#include <fcntl.h>
#include <sys/stat.h>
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

// Reads the path from the descriptor's /proc link, so the answer describes the folder actually
// opened, not whatever its original path leads to now.
std::optional<std::string> PathOfOpenFolder(int fd) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    char buffer[PATH_MAX];
    ssize_t length = ::readlink(link.c_str(), buffer, sizeof(buffer));
    // readlink cuts long results silently and adds no terminating 0, so a completely filled buffer
    // counts as truncated.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(buffer))
        return std::nullopt;
    return std::string(buffer, static_cast<size_t>(length));
}

bool IsInsideLowFolders(const std::string& canonicalFolder) {
    for (const std::string& root : LowIntegrityWritableFolders()) {
        std::optional<std::string> canonicalRoot = CanonicalPath(root);
        if (!canonicalRoot)
            continue;
        // The added "/" keeps siblings out: for the root "/p/Temp/Low", "/p/Temp/Low/a" matches
        // but "/p/Temp/Lower" does not.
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
    if (level == IntegrityLevel::kLow) {
        std::optional<std::string> canonical = PathOfOpenFolder(folder.Get());
        if (!canonical || !IsInsideLowFolders(*canonical))
            return ERROR_ACCESS_DENIED;
    }
    entry->folder = std::move(folder);
    entry->name = std::move(parts->name);
    entry->level = level;
    return ERROR_SUCCESS;
}

DWORD OpenFileForWriting(const std::string& path, unsigned mode, ScopedFd* file) {
    WritableEntry entry;
    if (DWORD error = OpenWritableEntry(path, &entry); error != ERROR_SUCCESS)
        return error;
    const bool low = entry.level == IntegrityLevel::kLow;
    // Not truncated at open: a file found to be a second name of another is not touched.
    ScopedFd fd(::openat(entry.folder.Get(), entry.name.c_str(),
                         O_WRONLY | O_CREAT | O_CLOEXEC | (low ? O_NOFOLLOW : 0), mode));
    if (!fd) {
        int error = errno;
        // ELOOP is what O_NOFOLLOW gives when the last component is a symbolic link.
        return error == ELOOP ? ERROR_ACCESS_DENIED : ErrorFromErrno(error);
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0)
        return ErrorFromErrno(errno);
    if (low && (!S_ISREG(st.st_mode) || st.st_nlink > 1))
        return ERROR_ACCESS_DENIED;
    // Emptied only after the checks above, so a refused file keeps its content. Devices and pipes,
    // which a medium caller may open, are not truncated.
    if (S_ISREG(st.st_mode) && ::ftruncate(fd.Get(), 0) != 0)
        return ErrorFromErrno(errno);
    *file = std::move(fd);
    return ERROR_SUCCESS;
}

}  // namespace lumexo
