#pragma once
// Starting a file the way the original shell does.
//
// A program file (a regular file this process may execute) is started with the parameter text
// as its one argument (none when empty), so the child's CommandLineText() is that text whole.
// Any other file is started by its type's default action (or the given verb) through the file
// associations in HKEY_CLASSES_ROOT (file_association.h); the command's program is found by
// path, or on PATH when it names no folder. Nothing runs through a shell. The child's
// integrity level follows the elevation policy (elevation_policy.h).

#include <string>

#include "platform/base/win_types.h"
#include "platform/system/process.h"

namespace lumexo {

inline constexpr DWORD SEE_MASK_DEFAULT = 0x00000000;
inline constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr DWORD SEE_MASK_NOASYNC = 0x00000100;
inline constexpr DWORD SEE_MASK_FLAG_NO_UI = 0x00000400;

// Show states are accepted for the original callers' sake; the started programs own no
// windows of this process, so they have no effect here.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

struct ShellExecuteInfo {
    DWORD mask = SEE_MASK_DEFAULT;
    std::u16string verb;        // empty: the default verb
    std::u16string file;        // the program or document
    std::u16string parameters;  // the parameter text
    std::u16string directory;   // the child's current folder; empty: this process's
    int show = SW_SHOW;
    // Filled with the started process when `mask` holds SEE_MASK_NOCLOSEPROCESS; otherwise
    // the process is let go (and collected when it ends).
    Process process;
};

// True when the file was started. False with GetLastError(): ERROR_FILE_NOT_FOUND (or
// ERROR_PATH_NOT_FOUND) for a missing file or associated program, ERROR_NO_ASSOCIATION when
// a non-program file has no command for the verb, ERROR_DIRECTORY for a bad `directory`, or
// the error of the start itself.
[[nodiscard]] bool ShellExecuteEx(ShellExecuteInfo* info);

}  // namespace lumexo
