#include "platform/system/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/base/text.h"
#include "platform/base/write_all.h"
#include "platform/system/last_error.h"
#include "platform/system/posix_path.h"
#include "platform/system/scoped_fd.h"
#include "platform/system/write_access.h"

namespace lumexo {
namespace {

inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// The error of a call that named an existing folder's entry: a missing entry is
// ERROR_FILE_NOT_FOUND, everything else as errno says.
DWORD EntryError(int posixError) {
    return posixError == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(posixError);
}

bool OpenForWriting(const std::string& path, WritableEntry* entry) {
    DWORD error = OpenWritableEntry(path, entry);
    return error == ERROR_SUCCESS || Fail(error);
}

bool CopyContent(int from, int to) {
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(from, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!WriteAll(to, buffer, static_cast<size_t>(got)))
            return false;
    }
}

bool CopyToEntry(const std::string& source, const WritableEntry& target, IfTargetExists ifExists) {
    ScopedFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from)
        return Fail(errno == ENOENT ? MissingPathError(source) : ErrorFromErrno(errno));
    struct stat sourceStat;
    if (::fstat(from.Get(), &sourceStat) != 0)
        return Fail(ErrorFromErrno(errno));
    if (!S_ISREG(sourceStat.st_mode))
        return Fail(ERROR_ACCESS_DENIED);

    // A low-integrity caller never writes through a link that might lead out of its folders.
    int flags = O_WRONLY | O_CLOEXEC;
    if (target.level == IntegrityLevel::kLow)
        flags |= O_NOFOLLOW;
    ScopedFd to(::openat(target.folder.Get(), target.name.c_str(), flags | O_CREAT | O_EXCL,
                         sourceStat.st_mode & 07777));
    bool created = static_cast<bool>(to);
    if (!to && errno == EEXIST && ifExists == IfTargetExists::kOverwrite)
        to.Reset(::openat(target.folder.Get(), target.name.c_str(), flags, 0));
    if (!to) {
        int error = errno;
        if (error == EEXIST)
            return Fail(ERROR_FILE_EXISTS);
        return Fail(error == ELOOP ? ERROR_ACCESS_DENIED : ErrorFromErrno(error));
    }
    if (!created) {
        struct stat targetStat;
        if (::fstat(to.Get(), &targetStat) != 0)
            return Fail(ErrorFromErrno(errno));
        if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
            return Fail(ERROR_SHARING_VIOLATION);
        if (::ftruncate(to.Get(), 0) != 0)
            return Fail(ErrorFromErrno(errno));
    }
    if (!CopyContent(from.Get(), to.Get())) {
        int error = errno;
        if (created)
            ::unlinkat(target.folder.Get(), target.name.c_str(), 0);
        return Fail(error == ENOSPC ? ERROR_WRITE_FAULT : ErrorFromErrno(error));
    }
    if (::close(to.Release()) != 0)
        return Fail(ERROR_WRITE_FAULT);
    return true;
}

}  // namespace

bool MoveFile(std::u16string_view source, std::u16string_view target) {
    std::string sourcePath = Utf16ToUtf8(source);
    WritableEntry from;
    WritableEntry to;
    if (!OpenForWriting(sourcePath, &from) || !OpenForWriting(Utf16ToUtf8(target), &to))
        return false;
    if (::renameat2(from.folder.Get(), from.name.c_str(), to.folder.Get(), to.name.c_str(),
                    RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error != EXDEV)
        return Fail(error == EEXIST || error == ENOTEMPTY ? ERROR_ALREADY_EXISTS
                                                          : EntryError(error));

    // Another file system: a regular file is copied, then the source removed.
    struct stat st;
    if (::fstatat(from.folder.Get(), from.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(EntryError(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(ERROR_NOT_SUPPORTED);
    if (!CopyToEntry(sourcePath, to, IfTargetExists::kFail)) {
        if (GetLastError() == ERROR_FILE_EXISTS)
            SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    if (::unlinkat(from.folder.Get(), from.name.c_str(), 0) != 0) {
        int unlinkError = errno;
        ::unlinkat(to.folder.Get(), to.name.c_str(), 0);
        return Fail(ErrorFromErrno(unlinkError));
    }
    return true;
}

bool MoveFileReplacing(std::u16string_view source, std::u16string_view target) {
    const std::string sourcePath = Utf16ToUtf8(source);
    WritableEntry from;
    WritableEntry to;
    if (!OpenForWriting(sourcePath, &from) || !OpenForWriting(Utf16ToUtf8(target), &to))
        return false;
    struct stat sourceStat;
    if (::fstatat(from.folder.Get(), from.name.c_str(), &sourceStat, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(EntryError(errno));
    struct stat targetStat;
    const bool targetExists =
        ::fstatat(to.folder.Get(), to.name.c_str(), &targetStat, AT_SYMLINK_NOFOLLOW) == 0;
    if (!targetExists && errno != ENOENT)
        return Fail(ErrorFromErrno(errno));
    if (targetExists && targetStat.st_dev == sourceStat.st_dev &&
        targetStat.st_ino == sourceStat.st_ino)
        return true;  // one file under two spellings: moving it onto itself changes nothing
    if (S_ISDIR(sourceStat.st_mode) && !targetExists)
        return MoveFile(source, target);
    if (!S_ISREG(sourceStat.st_mode) || sourceStat.st_nlink > 1)
        return Fail(ERROR_ACCESS_DENIED);
    if (targetExists && !S_ISREG(targetStat.st_mode))
        return Fail(ERROR_ACCESS_DENIED);

    if (::renameat(from.folder.Get(), from.name.c_str(), to.folder.Get(), to.name.c_str()) != 0) {
        int error = errno;
        if (error != EXDEV)
            return Fail(EntryError(error));
        // Another file system: the bytes are copied over the target, then the source removed.
        if (!CopyToEntry(sourcePath, to, IfTargetExists::kOverwrite))
            return false;
        if (::unlinkat(from.folder.Get(), from.name.c_str(), 0) != 0)
            return Fail(ErrorFromErrno(errno));
        return true;
    }
    // The source was checked before the rename; a link swapped in between has been moved now.
    // It is not left in place.
    struct stat moved;
    if (::fstatat(to.folder.Get(), to.name.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0)
        return Fail(ErrorFromErrno(errno));
    if (!S_ISREG(moved.st_mode) || moved.st_nlink > 1) {
        ::unlinkat(to.folder.Get(), to.name.c_str(), 0);
        return Fail(ERROR_ACCESS_DENIED);
    }
    return true;
}

bool CopyFile(std::u16string_view source,
              std::u16string_view target,
              IfTargetExists ifTargetExists) {
    WritableEntry to;
    if (!OpenForWriting(Utf16ToUtf8(target), &to))
        return false;
    return CopyToEntry(Utf16ToUtf8(source), to, ifTargetExists);
}

bool DeleteFile(std::u16string_view path) {
    WritableEntry entry;
    if (!OpenForWriting(Utf16ToUtf8(path), &entry))
        return false;
    if (::unlinkat(entry.folder.Get(), entry.name.c_str(), 0) == 0)
        return true;
    return Fail(EntryError(errno));
}

bool CreateDirectory(std::u16string_view path) {
    WritableEntry entry;
    if (!OpenForWriting(Utf16ToUtf8(path), &entry))
        return false;
    if (::mkdirat(entry.folder.Get(), entry.name.c_str(), 0777) == 0)
        return true;
    return Fail(ErrorFromErrno(errno));
}

bool RemoveDirectory(std::u16string_view path) {
    WritableEntry entry;
    if (!OpenForWriting(Utf16ToUtf8(path), &entry))
        return false;
    if (::unlinkat(entry.folder.Get(), entry.name.c_str(), AT_REMOVEDIR) == 0)
        return true;
    int error = errno;
    if (error == ENOTEMPTY || error == EEXIST)
        return Fail(ERROR_DIR_NOT_EMPTY);
    if (error == ENOTDIR)
        return Fail(ERROR_DIRECTORY);
    return Fail(EntryError(error));
}

bool FileExists(std::u16string_view path) {
    struct stat st;
    return !path.empty() && ::stat(Utf16ToUtf8(path).c_str(), &st) == 0;
}

}  // namespace lumexo
