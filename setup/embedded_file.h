#pragma once
// Running a file carried as a resource of setup's own module: the bytes are written to a new
// file of the temporary folder, the file is started (a program directly, any other file by its
// type's default action), setup waits for it while dispatching its messages, and the file is
// deleted again.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/system/module.h"

namespace lumexo {

// The resource type of embedded files.
inline constexpr std::u16string_view kEmbeddedFileType = u"Binary";

// "<folder>Setup.msi" (the folder ends in "/"), or when that exists the first free name of
// "<folder>Setup0000.msi" to "<folder>Setup9999.msi"; empty when every one exists.
std::u16string ChooseTempFileName(std::u16string_view tempFolder,
                                  std::u16string_view stem,
                                  std::u16string_view extension);

enum class WaitStyle {
    kDispatching,  // keep this thread's windows served while waiting (a window exists)
    kBlocking,     // no windows: just wait
};

// Writes resource `resourceId` of `module` (null: the executable) to a temporary file named
// from `stem` and `extension`, starts it with `parameters`, waits for it to end and deletes it.
// The started program's exit code; nothing when any step before the wait failed (the step is
// then skipped silently, leaving no file behind).
std::optional<DWORD> RunEmbeddedFile(HMODULE module,
                                     std::u16string_view stem,
                                     std::u16string_view extension,
                                     int resourceId,
                                     std::u16string_view parameters,
                                     WaitStyle waitStyle);

}  // namespace lumexo
