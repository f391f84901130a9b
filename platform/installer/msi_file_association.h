#pragma once
// The ".msi" file association: packages open with the installer, so that starting a package
// by its default action installs it.
//   HKEY_CLASSES_ROOT\.msi                        "Msi.Package"
//   HKEY_CLASSES_ROOT\Msi.Package\shell           "Open"
//   ...\shell\Open\command                        "<installer>" /i "%1" %*
//   ...\shell\Repair\command                      "<installer>" /fa "%1" %*
//   ...\shell\Uninstall\command                   "<installer>" /x "%1" %*

#include <string>

#include "platform/base/win_types.h"

namespace lumexo::installer {

// ERROR_SUCCESS or the first registry error.
[[nodiscard]] LSTATUS RegisterPackageAssociation(const std::string& installerProgram);

}  // namespace lumexo::installer
