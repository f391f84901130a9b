#pragma once
// The installed-programs list: one key per installed product below
// Software\Microsoft\Windows\CurrentVersion\Uninstall\{ProductCode}, in HKEY_LOCAL_MACHINE for
// a product installed for everyone and in HKEY_CURRENT_USER for one installed just for the
// user. Besides what the list shows (name, version, publisher, contact, links, folder, the
// command that removes it), the installer keeps what it needs to find, repair and remove the
// product: its upgrade code, its cached package, the folders it created and the registry keys
// that were added for it after the package ran (setup's elevation policy), which removal takes
// back with the product.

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
    // Keys created for the product outside the package, each "HKLM\\path" or "HKCU\\path".
    std::vector<std::string> ownedKeys;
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

// The product installed in `folder` (its InstallLocation, compared as normalised paths).
std::optional<InstalledProduct> FindProductInstalledIn(const std::string& folder);

// Records that `subKey` below `root` (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) was created for
// the product, so that its removal deletes the key. Only for a key that did not exist before:
// a key someone else made is never handed to a product. ERROR_SUCCESS (also when already
// recorded), ERROR_FILE_NOT_FOUND for a product that is not installed, ERROR_INVALID_PARAMETER
// for another root, or the registry's error.
[[nodiscard]] LSTATUS AddOwnedKey(const std::string& productCode,
                                  HKEY root,
                                  const std::u16string& subKey);

// The root and path of an owned-key entry; false for text that names neither root.
bool ParseOwnedKey(const std::string& entry, HKEY* root, std::u16string* subKey);

// Whether two GUID texts name the same GUID.
bool SameGuid(const std::string& a, const std::string& b);

}  // namespace lumexo::installer
