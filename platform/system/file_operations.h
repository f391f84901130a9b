#pragma once
// The file functions the product uses to write, with the original platform's results: true on
// success; false on failure with GetLastError() set to the original error number.
//
// Paths are native POSIX paths in UTF-16. Every function that changes the file system obeys
// the integrity rule of write_access.h: a low-integrity caller gets ERROR_ACCESS_DENIED for an
// entry outside its folders.

#include <string_view>

namespace lumexo {

enum class IfTargetExists { kOverwrite, kFail };

// Renames a file or folder. Fails with ERROR_ALREADY_EXISTS when the target exists (the check
// and the rename are one step), ERROR_FILE_NOT_FOUND when the source does not exist. A regular
// file moved to another file system is copied and the source deleted.
[[nodiscard]] bool MoveFile(std::u16string_view source, std::u16string_view target);

// Moves a file onto `target`, replacing a file there in one step, as a mover that deletes the
// target first would (the broker's move). Nothing is lost: a source and target that name the
// same file (any spelling) is success and leaves the file. Neither name may be a symbolic
// link, nor the source a file with other names (ERROR_ACCESS_DENIED): a link planted in a
// folder of a lower integrity level must not be carried into place. A folder as target gives
// ERROR_ACCESS_DENIED; a folder as source moves only to a free name (as MoveFile).
[[nodiscard]] bool MoveFileReplacing(std::u16string_view source, std::u16string_view target);

// Copies a regular file's bytes and permission bits. With IfTargetExists::kFail an existing
// target gives ERROR_FILE_EXISTS; otherwise the target's content is replaced. Copying a file
// onto itself fails with ERROR_SHARING_VIOLATION and leaves it unchanged. A copy that fails
// part way removes the target it created.
[[nodiscard]] bool CopyFile(std::u16string_view source,
                            std::u16string_view target,
                            IfTargetExists ifTargetExists);

// Deletes a file (or a symbolic link, not its target). A folder gives ERROR_ACCESS_DENIED.
[[nodiscard]] bool DeleteFile(std::u16string_view path);

// Creates one folder (its parent must exist): ERROR_ALREADY_EXISTS when anything of that name
// exists, ERROR_PATH_NOT_FOUND when the parent is missing.
[[nodiscard]] bool CreateDirectory(std::u16string_view path);

// Removes an empty folder: ERROR_DIR_NOT_EMPTY when it holds anything, ERROR_DIRECTORY for a
// path that is not a folder.
[[nodiscard]] bool RemoveDirectory(std::u16string_view path);

// Whether anything (file, folder, device ...) exists at `path`, following symbolic links.
bool FileExists(std::u16string_view path);

}  // namespace lumexo
