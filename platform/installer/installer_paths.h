#pragma once
// Where the installer keeps its own things, all inside the profile:
//   <profile>/Installer/               cached packages ({ProductCode}.msi), the lock
//   <profile>/Installer/Rollback.db    the journal of the run in progress
//   <profile>/Installer/Rollback/      files the run in progress replaced or removed
// and the folder that installed programs go to by default, "<profile>/Program Files/".

#include <string>

namespace lumexo::installer {

// Each answers an empty string when the profile cannot be created.
std::string InstallerFolder();
std::string ProgramFilesFolder();  // ends in "/"

}  // namespace lumexo::installer
