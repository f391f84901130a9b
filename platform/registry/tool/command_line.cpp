#include "platform/registry/tool/command_line.h"

#include "platform/base/text.h"

namespace lumexo::reg_tool {

namespace {

// Only the known switches count as switches, so a file name such as "/tmp/x.reg" is an
// argument.
bool IsSwitch(const std::string& argument) {
    static const char* const kSwitches[] = {"?", "v", "ve", "va", "t", "d", "s", "f", "y"};
    if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
        return false;
    const std::string name = AsciiLower(argument.substr(1));
    for (const char* known : kSwitches) {
        if (name == known)
            return true;
    }
    return false;
}

struct Allowed {
    bool value = false;      // /v /ve
    bool allValues = false;  // /va
    bool typeAndData = false;
    bool recurse = false;
    bool force = false;
    bool overwriteFile = false;
};

Allowed AllowedFor(Operation operation) {
    Allowed allowed;
    switch (operation) {
        case Operation::kQuery:
            allowed.value = allowed.recurse = true;
            break;
        case Operation::kAdd:
            allowed.value = allowed.typeAndData = allowed.force = true;
            break;
        case Operation::kDelete:
            allowed.value = allowed.allValues = allowed.force = true;
            break;
        case Operation::kExport:
            allowed.overwriteFile = true;
            break;
        case Operation::kImport:
        case Operation::kHelp:
            break;
    }
    return allowed;
}

}  // namespace

std::optional<Command> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string* error) {
    if (arguments.empty()) {
        *error = "Missing operation: give query, add, delete, export or import.";
        return std::nullopt;
    }
    Command command;
    const std::string verb = AsciiLower(arguments[0]);
    std::size_t positionalCount = 1;
    if (verb == "query") {
        command.operation = Operation::kQuery;
    } else if (verb == "add") {
        command.operation = Operation::kAdd;
    } else if (verb == "delete") {
        command.operation = Operation::kDelete;
    } else if (verb == "export") {
        command.operation = Operation::kExport;
        positionalCount = 2;
    } else if (verb == "import") {
        command.operation = Operation::kImport;
    } else if (verb == "/?" || verb == "-?" || verb == "-h" || verb == "--help" || verb == "help") {
        command.operation = Operation::kHelp;
        return command;
    } else {
        *error = "Invalid operation \"" + arguments[0] +
                 "\": give query, add, delete, export or import.";
        return std::nullopt;
    }

    const Allowed allowed = AllowedFor(command.operation);
    std::vector<std::string> positional;
    auto setValue = [&](ValueChoice choice, const std::string& option) {
        if (command.value != ValueChoice::kNone) {
            *error = "Use only one of /v, /ve and /va (" + option + " given again).";
            return false;
        }
        command.value = choice;
        return true;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!IsSwitch(argument)) {
            positional.push_back(argument);
            continue;
        }
        const std::string option = AsciiLower(argument.substr(1));
        auto needsArgument = [&](std::string* out) {
            if (i + 1 >= arguments.size()) {
                *error = "The switch " + argument + " needs a value after it.";
                return false;
            }
            *out = arguments[++i];
            return true;
        };
        std::string operand;
        if (option == "?") {
            command.operation = Operation::kHelp;
            return command;
        } else if (option == "v" && allowed.value) {
            if (!setValue(ValueChoice::kNamed, argument) || !needsArgument(&operand))
                return std::nullopt;
            command.valueName = Utf8ToUtf16(operand);
        } else if (option == "ve" && allowed.value) {
            if (!setValue(ValueChoice::kDefault, argument))
                return std::nullopt;
        } else if (option == "va" && allowed.allValues) {
            if (!setValue(ValueChoice::kAll, argument))
                return std::nullopt;
        } else if (option == "t" && allowed.typeAndData) {
            if (command.type || !needsArgument(&operand)) {
                if (command.type)
                    *error = "The switch /t is given twice.";
                return std::nullopt;
            }
            command.type = ParseTypeName(operand);
            if (!command.type) {
                *error = "Invalid type \"" + operand +
                         "\": use REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY or "
                         "REG_NONE.";
                return std::nullopt;
            }
        } else if (option == "d" && allowed.typeAndData) {
            if (command.data || !needsArgument(&operand)) {
                if (command.data)
                    *error = "The switch /d is given twice.";
                return std::nullopt;
            }
            command.data = Utf8ToUtf16(operand);
        } else if (option == "s" && allowed.recurse) {
            command.recurse = true;
        } else if (option == "f" && allowed.force) {
            command.force = true;
        } else if (option == "y" && allowed.overwriteFile) {
            command.overwriteFile = true;
        } else {
            *error = "Invalid switch " + argument + " for " + verb + ".";
            return std::nullopt;
        }
    }
    if (positional.size() != positionalCount) {
        switch (command.operation) {
            case Operation::kExport:
                *error = "export needs a key and a file name.";
                break;
            case Operation::kImport:
                *error = "import needs one file name.";
                break;
            default:
                *error = verb + " needs one key name.";
                break;
        }
        if (positional.size() > positionalCount)
            *error = "Too many arguments: \"" + positional[positionalCount] +
                     "\" is extra or an unknown switch.";
        return std::nullopt;
    }
    if (command.operation == Operation::kImport) {
        command.file = positional[0];
        return command;
    }
    command.keyText = positional[0];
    std::optional<KeyName> key = ParseKeyName(Utf8ToUtf16(positional[0]));
    if (!key) {
        *error = "Invalid key name \"" + positional[0] +
                 "\": it must begin with HKCU, HKLM or HKCR (or HKEY_CURRENT_USER, "
                 "HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT).";
        return std::nullopt;
    }
    command.key = *key;
    if (command.operation == Operation::kExport)
        command.file = positional[1];
    return command;
}

const char* UsageText() {
    return "Usage:\n"
           "  lumexo-reg query KEY [/v NAME | /ve] [/s]\n"
           "  lumexo-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
           "  lumexo-reg delete KEY [/v NAME | /ve | /va] /f\n"
           "  lumexo-reg export KEY FILE [/y]\n"
           "  lumexo-reg import FILE\n"
           "\n"
           "KEY     HKCU, HKLM or HKCR (or HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,\n"
           "        HKEY_CLASSES_ROOT), then \\subkey\\...\n"
           "/v      the value NAME; /ve the default value; /va every value of the key\n"
           "/s      query: the key and everything below it\n"
           "/t      REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_BINARY,\n"
           "        REG_NONE\n"
           "/d      the data: text; REG_MULTI_SZ items separated by \\0; REG_DWORD decimal or\n"
           "        0x hexadecimal; REG_BINARY and REG_NONE hexadecimal pairs (\"0A1B\")\n"
           "/f      add: overwrite a value that exists (without /f that is refused);\n"
           "        delete: required, nothing is deleted without it\n"
           "/y      export: overwrite FILE when it exists (without /y that is refused)\n"
           "\n"
           "add without /v or /ve creates the key, or sets its default value when /t or /d\n"
           "is given. delete without /v, /ve or /va deletes the key with everything below\n"
           "it. export writes the key and its subtree as a .reg file (UTF-16); import reads\n"
           "one (UTF-16 or UTF-8). Nothing asks for confirmation.\n"
           "\n"
           "Exit code: 0 on success, 1 on any failure (the reason is on standard error).\n";
}

}  // namespace lumexo::reg_tool
