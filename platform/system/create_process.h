#pragma once
// Starting program files as child processes, always with an argument vector, never through a
// shell. The child runs at the level elevation_policy.h decides, carried in its environment
// (LUMEXO_INTEGRITY); the rest of the environment is inherited, and descriptors of this
// process are not (they are all close-on-exec).

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/process.h"

namespace lumexo {

// Whether `path` (UTF-8) names a regular file that this process may execute.
bool IsProgramFile(const std::string& path);

// Starts the program file `program` with `commandLineText` as its one argument (none when the
// text is empty), so that the child's CommandLineText() is exactly that text. Fills `process`.
// False with GetLastError(): ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing file,
// ERROR_ACCESS_DENIED when it may not be executed, ERROR_BAD_EXE_FORMAT when it is no program.
[[nodiscard]] bool CreateProcess(std::u16string_view program,
                                 std::u16string_view commandLineText,
                                 Process* process);

// The start shared by CreateProcess and ShellExecuteEx: argv = {program, arguments...}, in
// `directory` when it is not empty (ERROR_DIRECTORY when it is no folder). `program` is made
// absolute first, so a relative one is found from this process's current folder.
[[nodiscard]] bool StartProgram(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& directory,
                                Process* process);

}  // namespace lumexo
