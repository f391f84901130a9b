#include "platform/installer/installer_paths.h"

#include "platform/base/process_environment.h"

namespace lumexo::installer {

std::string InstallerFolder() {
    const std::string profile = ProfileDirectory();
    if (profile.empty())
        return {};
    const std::string folder = profile + "/Installer";
    return MakeDirectories(folder, 0700) ? folder : std::string();
}

std::string ProgramFilesFolder() {
    const std::string profile = ProfileDirectory();
    return profile.empty() ? std::string() : profile + "/Program Files/";
}

}  // namespace lumexo::installer
