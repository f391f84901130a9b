#pragma once
// The full path of the toolbar module and the folder that holds it, recorded once when the
// module is loaded and kept for the life of the process. Options pages use the path as their
// page base (res: URLs); plug-ins are looked for in the folder. Until the module records them
// both are empty, and a toolbar cannot be built. User-interface thread only, apart from the
// recording at load time.

#include <string>
#include <string_view>

namespace lumexo {

// Stores `path` and the folder (the path cut at its last "/"). An empty path forgets both.
void RecordModulePath(std::u16string_view path);
const std::u16string& ModulePath();
const std::u16string& ModuleDirectory();

}  // namespace lumexo
