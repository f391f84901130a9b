#pragma once
// Read access for everyone: the POSIX "others may read" bit stands in for an access rule that
// lets the group Everyone read a file.

#include <string_view>

namespace lumexo {

// Adds the others-read bit to the file or folder at `path`, keeping every other bit (a folder
// gets only the read bit, no search bit). Idempotent. False with GetLastError() set when the
// entry does not exist, cannot be changed, or lies outside a low-integrity caller's folders.
[[nodiscard]] bool GrantEveryoneRead(std::u16string_view path);

}  // namespace lumexo
