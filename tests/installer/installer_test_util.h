#pragma once
// Test packages for the installer: a small product with a self-registering module in its
// folder and a text file in a subfolder, in any version, written into the test's profile.

#include <string>

#include <gtest/gtest.h>

#include "platform/installer/package.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {

inline constexpr char kTestProductCode[] = "{2F0A1B3C-4D5E-4F60-8172-93A4B5C6D7E8}";
inline constexpr char kTestOldProductCode[] = "{7E6D5C4B-3A29-4180-9F7E-6D5C4B3A2918}";
inline constexpr char kTestUpgradeCode[] = "{0C1D2E3F-4A5B-4C6D-8E7F-8091A2B3C4D5}";

// The product, version `version`, product code `productCode`; its Upgrade row finds versions
// from 1.0.0.0 up to below `version`.
installer::Package TestPackage(const std::string& version, const std::string& productCode);

// Writes the package into the profile as `name`; its path.
std::string WriteTestPackage(const TempProfile& profile,
                             const std::string& name,
                             const installer::Package& package);

// The default folder of the test product in the profile, and its files.
std::string TestInstallFolder(const TempProfile& profile);
std::string TestModulePath(const TempProfile& profile);
std::string TestReadmePath(const TempProfile& profile);

// The default value of HKEY_CLASSES_ROOT\LumexoSelfRegTest (the module's registration), empty
// when the key is missing.
std::string SelfRegistration();

// Paths of every file and folder below `folder`, sorted; empty when it does not exist.
std::vector<std::string> TreeOf(const std::string& folder);

}  // namespace lumexo::test
