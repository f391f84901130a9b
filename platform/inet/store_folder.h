#pragma once
// Where this process keeps its Internet stores: the database of cookies and the cache index,
// the cached files, and the history.
//
// A process of medium integrity uses the profile folder itself. A process of low integrity
// (Protected Mode) has stores of its own in "<profile>/LocalLow/Internet", beside the medium
// ones and in a place it may write: what a low process records never reaches the stores that
// medium processes read, and it never opens those for writing.

#include <string>

#include "platform/base/win_types.h"

namespace lumexo::inet {

// The folder for the caller's integrity level, without a trailing "/"; created (mode 0700)
// when missing. Empty when it cannot be created.
std::string InternetStoreFolder();

// Whether the caller may open the store file at `path` (UTF-8) for writing: ERROR_SUCCESS,
// ERROR_ACCESS_DENIED for a low-integrity caller outside the folders it may write (the medium
// stores among them), ERROR_PATH_NOT_FOUND when the file's folder does not exist.
[[nodiscard]] DWORD CheckStoreWritable(const std::string& path);

}  // namespace lumexo::inet
