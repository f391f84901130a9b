#pragma once
// The Recycle Bin: files and folders deleted with undo go to "<profile>/Recycle Bin", where
// they keep their content and a note of where they came from, instead of being destroyed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumexo {

// Moves the file or folder at `path` into the Recycle Bin, without any dialog. False with
// GetLastError() set when it does not exist or cannot be moved (a low-integrity caller may
// not move anything there).
[[nodiscard]] bool MoveToRecycleBin(std::u16string_view path);

struct RecycledItem {
    std::u16string originalPath;
    std::u16string storedPath;  // where the item is kept now
};

// What the Recycle Bin holds, oldest first.
std::vector<RecycledItem> ListRecycleBin();

}  // namespace lumexo
