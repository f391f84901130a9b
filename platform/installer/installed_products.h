#pragma once
// The installed-programs list: one key per installed product below
// Software\Microsoft\Windows\CurrentVersion\Uninstall\{ProductCode}, in HKEY_LOCAL_MACHINE for
// a product installed for everyone and in HKEY_CURRENT_USER for one installed just for the
// user. Besides what the list shows (name, version, publisher, contact, links, folder, the
// command that removes it), the installer keeps what it needs to find, repair and remove the
// product: its upgrade code, its cached package and the folders it created.

#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace lumexo::installer {

inline constexpr std::u16string_view kUninstallKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

struct InstalledProduct {
    std::string productCode;
    std::string productName;
    std::string version;
    std::string publisher;
    std::string contact;
    std::string helpLink;
    std::string aboutLink;
    std::string upgradeCode;
    std::string installLocation;
    std::string localPackage;                 // the cached copy of the package
    std::vector<std::string> createdFolders;  // deepest last
    bool perMachine = true;
};

// The key of a product below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER.
std::u16string ProductKeyPath(const std::string& productCode);
HKEY ProductRoot(bool perMachine);

// Every product that the installer registered, machine-wide ones first.
std::vector<InstalledProduct> ListInstalledProducts();

// The product with that code (braces and case as in any GUID text), or nothing.
std::optional<InstalledProduct> FindInstalledProduct(const std::string& productCode);

// Writes the product's key (which must not hold other values worth keeping). ERROR_SUCCESS or
// the registry's error.
[[nodiscard]] LSTATUS WriteInstalledProduct(const InstalledProduct& product);

// Whether two GUID texts name the same GUID.
bool SameGuid(const std::string& a, const std::string& b);

}  // namespace lumexo::installer
