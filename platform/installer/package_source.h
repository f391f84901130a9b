#pragma once
// The text a package is built from: one section per table, "[Table]" on a line of its own,
// then one row per line with the columns separated by tabs, in this order:
//   [Property]   Property  Value
//   [Directory]  Directory  Directory_Parent  DefaultDir
//   [Feature]    Feature  Title  Level
//   [Component]  Component  ComponentId  Directory_  Attributes  KeyPath  Feature_
//   [File]       File  Component_  FileName  Version  Language  Attributes  Sequence  Source
//   [Upgrade]    UpgradeCode  VersionMin  VersionMax  Language  Attributes  ActionProperty
//   [SelfReg]    File_
// Empty columns are allowed; lines starting with "#" and empty lines are skipped. A File row's
// Source names the file whose bytes go into the cabinet, relative to the source folder.

#include <optional>
#include <string>
#include <string_view>

#include "platform/installer/package.h"

namespace lumexo::installer {

// The package the text describes, with its files read from `sourceFolder`. Nothing on error,
// with "line N: ..." (or the unreadable file) in `error`.
std::optional<Package> ParsePackageSource(std::string_view text,
                                          const std::string& sourceFolder,
                                          std::string* error);

}  // namespace lumexo::installer
