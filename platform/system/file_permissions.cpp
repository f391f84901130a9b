#include "platform/system/file_permissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/posix_path.h"
#include "platform/system/write_access.h"

namespace lumexo {

bool GrantEveryoneRead(std::u16string_view path) {
    std::string utf8 = Utf16ToUtf8(path);
    WritableEntry entry;
    if (DWORD error = OpenWritableEntry(utf8, &entry); error != ERROR_SUCCESS) {
        SetLastError(error);
        return false;
    }
    // A medium caller changes what a link leads to, as a path-based call would; a low caller
    // may not follow links, which could lead out of its folders.
    const int statFlags = entry.level == IntegrityLevel::kLow ? AT_SYMLINK_NOFOLLOW : 0;
    struct stat st;
    if (::fstatat(entry.folder.Get(), entry.name.c_str(), &st, statFlags) != 0) {
        SetLastError(errno == ENOENT ? MissingPathError(utf8) : ErrorFromErrno(errno));
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if ((st.st_mode & S_IROTH) != 0)
        return true;
    if (::fchmodat(entry.folder.Get(), entry.name.c_str(), (st.st_mode & 07777) | S_IROTH, 0) !=
        0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

}  // namespace lumexo
