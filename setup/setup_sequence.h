#pragma once
// The setup sequence: the embedded installer package runs (InstallerRunning is 1 meanwhile),
// then the installed files are prepared for Protected Mode: PermitRead lets everyone read the
// module and, on the NT 6 class, the broker beside it, and the broker's elevation policy is
// written so the toolbar's broker client may start it at medium integrity.

#include <optional>

#include "platform/base/win_types.h"
#include "platform/system/module.h"
#include "setup/embedded_file.h"

namespace lumexo {

inline constexpr int kPackageResourceId = 101;
inline constexpr int kPermitReadResourceId = 102;

enum class SetupMode {
    kInteractive,  // the package shows its wizard
    kQuiet,        // the package runs with "/qn"
};

// Runs the sequence with the files embedded in `module` (null: the executable). The package's
// exit code, or nothing when the package could not be written or started.
std::optional<DWORD> RunSetupSequence(HMODULE module, SetupMode mode, WaitStyle waitStyle);

}  // namespace lumexo
