#pragma once
// File associations in HKEY_CLASSES_ROOT, as the original shell reads them:
//   .ext                         default value = the ProgID of the file type
//   <ProgID>\shell               default value = the default verb ("open" when absent)
//   <ProgID>\shell\<verb>\command default value = the command line of that verb
// An extension key without a ProgID is itself the class key. Extensions and verbs compare
// without case, like every registry name.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo {

// The command line template for `verb` (empty: the default verb) of the type of `file`.
// ERROR_SUCCESS, or ERROR_NO_ASSOCIATION when the file has no extension, the extension is
// not registered, or the type has no such verb.
[[nodiscard]] DWORD FindAssociatedCommand(std::u16string_view file,
                                          std::u16string_view verb,
                                          std::u16string* commandTemplate);

// The argument vector of a command template for `file` and `parameters`. As on the original
// platform, "%*" stands for the parameter text, inserted before the line is split (so "%*"
// gives the parameters as separate arguments and "\"%*\"" as one); the line is then split
// (command_line.h) and in each argument "%1", "%L" and "%l" become the file, so a file name
// with spaces or quotation marks stays one argument. Other "%" sequences stay as they are.
std::vector<std::u16string> ExpandAssociationCommand(std::u16string_view commandTemplate,
                                                     std::u16string_view file,
                                                     std::u16string_view parameters);

}  // namespace lumexo
