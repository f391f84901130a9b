#pragma once
// The per-user temporary folder and canonical path names.
//
// The temporary folder lives in the profile, never in the shared /tmp: "<profile>/Temp/" for a
// process of medium integrity and "<profile>/Temp/Low/" for one of low integrity (the only
// place, with "<profile>/LocalLow", where a low process may write files). Both are created on
// demand with mode 0700.

#include <string>
#include <string_view>

namespace lumexo {

// The temporary folder for the caller's integrity level, ending in "/". Empty on failure (the
// profile or the folder cannot be created); GetLastError() tells why.
std::u16string GetTempPath();

// The canonical form of an existing path: absolute, with symbolic links, "." and ".." resolved.
// A trailing "/" of `path` is kept. Empty when the path does not exist (ERROR_FILE_NOT_FOUND, or
// ERROR_PATH_NOT_FOUND when a folder on the way is missing), with GetLastError() set.
std::u16string GetLongPathName(std::u16string_view path);

}  // namespace lumexo
