#pragma once
// File names of the original platform ignore case, and the product lower-cases the res and
// file URLs it builds. The browser's file and res protocols therefore find a file whose exact
// spelling does not exist by comparing each component of its path without case.

#include <optional>
#include <string>

namespace lumexo::host {

// `path` (absolute, UTF-8) as it exists on disk: the exact spelling when it exists, else the
// path whose components match those of `path` without case (the first match in directory
// order when several do). Nothing when no such file or folder exists.
std::optional<std::string> ResolvePathIgnoringCase(const std::string& path);

}  // namespace lumexo::host
