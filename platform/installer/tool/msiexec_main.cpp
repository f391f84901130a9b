// lumexo-msiexec: runs an installer package's standard actions, with the wizard or quietly.
// See msiexec_command_line.h for the command line. Exit codes are the original installer's:
// 0 success, 1602 cancelled, 1603 failed, 1605 unknown product, 1618 another installation
// runs, 1619 the package cannot be opened, 1639 a wrong command line. A POSIX exit status keeps
// only the low 8 bits, so a parent sees 1602 as 66 and 1603 as 67; the one sentence on
// standard error that comes with anything but success ends with the whole code.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/guid.h"
#include "platform/installer/install_session.h"
#include "platform/installer/installed_products.h"
#include "platform/installer/msi_file_association.h"
#include "platform/installer/msiexec_command_line.h"
#include "platform/installer/package.h"
#include "platform/installer/wizard/installer_wizard.h"

namespace lumexo::installer {
namespace {

int Report(const InstallResult& result) {
    if (result.exitCode == kExitSuccess && !result.message.empty())
        std::printf("lumexo-msiexec: %s\n", result.message.c_str());
    else if (result.exitCode != kExitSuccess)
        std::fprintf(stderr, "lumexo-msiexec: %s (error %d)\n", result.message.c_str(),
                     result.exitCode);
    return result.exitCode;
}

int List() {
    // Finishing or undoing a run that was killed first, so the list shows what is installed;
    // while another run holds the lock, the list is what it is at this moment.
    InstallResult ignored;
    auto session = InstallSession::Begin(&ignored);
    for (const InstalledProduct& product : ListInstalledProducts())
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", product.productCode.c_str(),
                    product.productName.c_str(), product.version.c_str(), product.publisher.c_str(),
                    product.installLocation.c_str(), product.perMachine ? "everyone" : "just me");
    return kExitSuccess;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

int Run(const MsiexecCommand& command) {
    if (command.action == MsiexecAction::kList)
        return List();
    if (command.action == MsiexecAction::kRegisterAssociation) {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec || RegisterPackageAssociation(self.string()) != ERROR_SUCCESS)
            return Report({kExitFailed, "The \".msi\" file association could not be written."});
        return kExitSuccess;
    }

    WizardRequest request;
    request.action = command.action;
    request.properties = command.properties;
    std::optional<Package> package;
    const bool byProductCode =
        command.action == MsiexecAction::kRemove && Guid::Parse(command.target).has_value();
    if (byProductCode) {
        request.productCode = command.target;
    } else {
        std::string error;
        package = ReadPackage(command.target, &error);
        if (!package)
            return Report({kExitPackageOpenFailed, "The package cannot be opened: " + error + "."});
        request.package = &*package;
        request.packagePath = std::filesystem::absolute(command.target).string();
        request.productCode = package->Property("ProductCode");
    }
    if (!command.quiet && !HasDisplay())
        return Report(
            {kExitFailed, "There is no display for the installer's wizard; run it with /qn."});

    InstallResult failure;
    auto session = InstallSession::Begin(&failure);
    if (!session)
        return Report(failure);
    if (!command.quiet)
        return Report(RunInstallerWizard(*session, request));
    switch (command.action) {
        case MsiexecAction::kInstall:
            return Report(session->Install(*package, request.packagePath, command.properties, {}));
        case MsiexecAction::kRemove:
            return Report(session->Remove(request.productCode, {}));
        case MsiexecAction::kRepair:
            return Report(session->Repair(*package, request.packagePath, {}));
        default:
            return Report({kExitInvalidCommandLine, "The action cannot run here."});
    }
}

}  // namespace
}  // namespace lumexo::installer

int main(int argc, char** argv) {
    using namespace lumexo::installer;
    std::string error;
    auto command = ParseMsiexecCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!command) {
        std::fprintf(stderr,
                     "lumexo-msiexec: The command line is wrong: %s. Usage: lumexo-msiexec "
                     "/i PACKAGE [/qn] [TARGETDIR=FOLDER] | /x {ProductCode}|PACKAGE [/qn] | "
                     "/fa PACKAGE [/qn] | /list | /regserver (error %d)\n",
                     error.c_str(), kExitInvalidCommandLine);
        return kExitInvalidCommandLine;
    }
    return Run(*command);
}
