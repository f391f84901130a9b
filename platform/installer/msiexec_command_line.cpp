#include "platform/installer/msiexec_command_line.h"

#include <algorithm>

#include "platform/base/text.h"

namespace lumexo::installer {
namespace {

struct ActionOption {
    const char* option;
    MsiexecAction action;
    bool needsTarget;
};
constexpr ActionOption kActions[] = {
    {"i", MsiexecAction::kInstall, true},
    {"package", MsiexecAction::kInstall, true},
    {"x", MsiexecAction::kRemove, true},
    {"uninstall", MsiexecAction::kRemove, true},
    {"fa", MsiexecAction::kRepair, true},
    {"f", MsiexecAction::kRepair, true},
    {"list", MsiexecAction::kList, false},
    {"regserver", MsiexecAction::kRegisterAssociation, false},
};

}  // namespace

std::optional<MsiexecCommand> ParseMsiexecCommandLine(const std::vector<std::string>& arguments,
                                                      std::string* error) {
    MsiexecCommand command;
    bool haveAction = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isOption = argument.size() > 1 && (argument[0] == '/' || argument[0] == '-');
        if (!isOption) {
            std::size_t equals = argument.find('=');
            if (equals == std::string::npos || equals == 0) {
                *error = "\"" + argument + "\" is neither an option nor NAME=VALUE";
                return std::nullopt;
            }
            command.properties[argument.substr(0, equals)] = argument.substr(equals + 1);
            continue;
        }
        const std::string option = AsciiLower(argument.substr(1));
        if (option == "q" || option == "qn" || option == "quiet") {
            command.quiet = true;
            continue;
        }
        auto action = std::find_if(std::begin(kActions), std::end(kActions),
                                   [&](const ActionOption& a) { return option == a.option; });
        if (action == std::end(kActions)) {
            *error = "the option " + argument + " is unknown";
            return std::nullopt;
        }
        if (haveAction) {
            *error = "only one of /i, /x, /fa, /list and /regserver may be given";
            return std::nullopt;
        }
        haveAction = true;
        command.action = action->action;
        if (action->needsTarget) {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                *error = "the option " + argument + " needs a package or product code";
                return std::nullopt;
            }
            command.target = arguments[++i];
        }
    }
    if (!haveAction) {
        *error = "no action was given";
        return std::nullopt;
    }
    return command;
}

}  // namespace lumexo::installer
