#pragma once
// Where a process may write files.
//
// A process of medium integrity writes wherever POSIX permissions let it. A process of low
// integrity may create, replace, move or remove entries only inside its own folders,
// "<profile>/Temp/Low" and "<profile>/LocalLow" (at any depth, never the folders themselves);
// anything else fails with ERROR_ACCESS_DENIED, as the original platform's integrity check
// does. The folder of an entry is resolved once and kept open, and the file functions act
// relative to that open folder, so the folder that was checked is the folder that is written
// even when a path component is swapped for a symbolic link in between.

#include <string>
#include <vector>

#include "platform/base/process_environment.h"
#include "platform/base/win_types.h"
#include "platform/system/scoped_fd.h"

namespace lumexo {

// The folders a low-integrity process may write in (UTF-8; they need not exist yet).
std::vector<std::string> LowIntegrityWritableFolders();

// One entry about to be written: its open folder and its name there.
struct WritableEntry {
    ScopedFd folder;  // O_PATH descriptor of the entry's folder
    std::string name;
    IntegrityLevel level = IntegrityLevel::kMedium;  // of the caller, when checked
};

// Opens the folder of `path` (UTF-8) and checks that the caller may write the entry.
// ERROR_SUCCESS, ERROR_ACCESS_DENIED (outside the low folders, or a path naming "/", "." or
// ".."), or ERROR_PATH_NOT_FOUND when the folder does not exist.
[[nodiscard]] DWORD OpenWritableEntry(const std::string& path, WritableEntry* entry);

// Opens the file at `path` (UTF-8) for writing, created when missing and emptied otherwise,
// after OpenWritableEntry's check. A low-integrity caller never writes through a symbolic link
// nor into a file that has other names (a hard link planted in its folders may lead to any
// file of the user): both give ERROR_ACCESS_DENIED, and the file is left untouched. Other
// errors as OpenWritableEntry, or the system's.
[[nodiscard]] DWORD OpenFileForWriting(const std::string& path, unsigned mode, ScopedFd* file);

}  // namespace lumexo
