#pragma once
// lumexo-reg's command line: the operation, its key or file, and its switches. Switches begin
// with "/" or "-" and are read without case.

#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/registry/tool/reg_names.h"

namespace lumexo::reg_tool {

enum class Operation { kQuery, kAdd, kDelete, kExport, kImport, kHelp };

// Which value an operation addresses.
enum class ValueChoice {
    kNone,     // the key itself
    kNamed,    // /v NAME
    kDefault,  // /ve
    kAll,      // /va (delete only)
};

struct Command {
    Operation operation = Operation::kHelp;
    KeyName key;
    std::string keyText;  // the key as given, for messages
    std::string file;     // export and import
    ValueChoice value = ValueChoice::kNone;
    std::u16string valueName;
    std::optional<DWORD> type;           // /t
    std::optional<std::u16string> data;  // /d
    bool recurse = false;                // /s
    bool force = false;                  // /f
    bool overwriteFile = false;          // /y
};

// Parses the arguments after the program name. On failure returns null with the reason.
std::optional<Command> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string* error);

// The usage text printed by "lumexo-reg /?" and after usage errors.
const char* UsageText();

}  // namespace lumexo::reg_tool
