#pragma once
// The installer's command line, as the system's installer takes it:
//   lumexo-msiexec /i PACKAGE [/qn] [NAME=VALUE ...]     install (TARGETDIR=... chooses the folder)
//   lumexo-msiexec /x {ProductCode}|PACKAGE [/qn]        remove
//   lumexo-msiexec /fa PACKAGE [/qn]                     repair (every file again)
//   lumexo-msiexec /list                                 the installed products
//   lumexo-msiexec /regserver                            the ".msi" file association
// Options start with "/" or "-" and ignore case; /q, /qn and /quiet all mean no user interface.

#include <optional>
#include <string>
#include <vector>

#include "platform/installer/install_session.h"

namespace lumexo::installer {

enum class MsiexecAction { kInstall, kRemove, kRepair, kList, kRegisterAssociation };

struct MsiexecCommand {
    MsiexecAction action = MsiexecAction::kInstall;
    std::string target;  // the package, or for removal a product code or package
    bool quiet = false;
    PropertyMap properties;
};

// Nothing for a command line that names no action, two actions, an action without its target,
// or an unknown option; `error` then says which.
std::optional<MsiexecCommand> ParseMsiexecCommandLine(const std::vector<std::string>& arguments,
                                                      std::string* error);

}  // namespace lumexo::installer
