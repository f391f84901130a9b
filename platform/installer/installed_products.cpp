#include "platform/installer/installed_products.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/base/guid.h"
#include "platform/base/text.h"
#include "platform/registry/registry_read.h"

namespace lumexo::installer {
namespace {

constexpr char16_t kUninstallCommand[] = u"lumexo-msiexec /x ";
constexpr std::string_view kMachinePrefix = "HKLM\\";
constexpr std::string_view kUserPrefix = "HKCU\\";

// A missing or unreadable value reads as empty: the product then lacks that detail.
std::u16string StringValue(HKEY key, const char16_t* name) {
    return ReadString(key, name, RegStringTypes::kSz).ValueOr({});
}

std::vector<std::string> MultiStringValue(HKEY key, const char16_t* name) {
    std::vector<std::string> items;
    for (const std::u16string& item : ReadMultiString(key, name).ValueOr({}))
        items.push_back(U8(item));
    return items;
}

std::optional<InstalledProduct> ReadProduct(HKEY root, const std::u16string& code) {
    ScopedHKey key;
    if (RegOpenKeyEx(root, ProductKeyPath(U8(code)), KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return std::nullopt;
    InstalledProduct product;
    product.productCode = U8(code);
    product.localPackage = U8(StringValue(key.Get(), u"LocalPackage"));
    if (product.localPackage.empty())
        return std::nullopt;  // a program registered by something other than this installer
    product.productName = U8(StringValue(key.Get(), u"DisplayName"));
    product.version = U8(StringValue(key.Get(), u"DisplayVersion"));
    product.publisher = U8(StringValue(key.Get(), u"Publisher"));
    product.contact = U8(StringValue(key.Get(), u"Contact"));
    product.helpLink = U8(StringValue(key.Get(), u"HelpLink"));
    product.aboutLink = U8(StringValue(key.Get(), u"URLInfoAbout"));
    product.upgradeCode = U8(StringValue(key.Get(), u"UpgradeCode"));
    product.installLocation = U8(StringValue(key.Get(), u"InstallLocation"));
    product.createdFolders = MultiStringValue(key.Get(), u"CreatedFolders");
    product.ownedKeys = MultiStringValue(key.Get(), u"OwnedKeys");
    product.perMachine = root == HKEY_LOCAL_MACHINE;
    return product;
}

LSTATUS SetString(HKEY key, const char16_t* name, const std::string& value) {
    auto bytes = RegStringBytes(U16(value));
    return RegSetValueEx(key, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LSTATUS SetMultiString(HKEY key, const char16_t* name, const std::vector<std::string>& items) {
    std::vector<std::u16string> wide;
    for (const std::string& item : items)
        wide.push_back(U16(item));
    auto bytes = RegMultiStringBytes(wide);
    return RegSetValueEx(key, name, REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

std::string NormalFolder(const std::string& folder) {
    std::string normal = std::filesystem::path(folder).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

}  // namespace

std::u16string ProductKeyPath(const std::string& productCode) {
    return std::u16string(kUninstallKey) + u"\\" + U16(productCode);
}

HKEY ProductRoot(bool perMachine) {
    return perMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

bool SameGuid(const std::string& a, const std::string& b) {
    auto ga = Guid::Parse(a);
    auto gb = Guid::Parse(b);
    return ga && gb && *ga == *gb;
}

std::vector<InstalledProduct> ListInstalledProducts() {
    std::vector<InstalledProduct> products;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        ScopedHKey list;
        if (RegOpenKeyEx(root, kUninstallKey, KEY_READ, list.Receive()) != ERROR_SUCCESS)
            continue;
        std::u16string name;
        for (DWORD i = 0; RegEnumKeyEx(list.Get(), i, &name) == ERROR_SUCCESS; ++i)
            if (auto product = ReadProduct(root, name))
                products.push_back(std::move(*product));
    }
    return products;
}

std::optional<InstalledProduct> FindInstalledProduct(const std::string& productCode) {
    for (InstalledProduct& product : ListInstalledProducts())
        if (SameGuid(product.productCode, productCode))
            return std::move(product);
    return std::nullopt;
}

LSTATUS WriteInstalledProduct(const InstalledProduct& product) {
    ScopedHKey key;
    LSTATUS rc =
        RegCreateKeyEx(ProductRoot(product.perMachine), ProductKeyPath(product.productCode), 0,
                       KEY_ALL_ACCESS, key.Receive());
    if (rc != ERROR_SUCCESS)
        return rc;
    const std::string uninstall = U8(kUninstallCommand) + product.productCode;
    const std::pair<const char16_t*, const std::string*> kTexts[] = {
        {u"DisplayName", &product.productName},   {u"DisplayVersion", &product.version},
        {u"Publisher", &product.publisher},       {u"Contact", &product.contact},
        {u"HelpLink", &product.helpLink},         {u"URLInfoAbout", &product.aboutLink},
        {u"UpgradeCode", &product.upgradeCode},   {u"InstallLocation", &product.installLocation},
        {u"LocalPackage", &product.localPackage}, {u"UninstallString", &uninstall},
    };
    for (auto [name, value] : kTexts)
        if ((rc = SetString(key.Get(), name, *value)) != ERROR_SUCCESS)
            return rc;
    if ((rc = SetMultiString(key.Get(), u"CreatedFolders", product.createdFolders)) !=
        ERROR_SUCCESS)
        return rc;
    if ((rc = SetMultiString(key.Get(), u"OwnedKeys", product.ownedKeys)) != ERROR_SUCCESS)
        return rc;
    const DWORD one = 1;
    return RegSetValueEx(key.Get(), u"WindowsInstaller", REG_DWORD, &one, sizeof one);
}

std::optional<InstalledProduct> FindProductInstalledIn(const std::string& folder) {
    const std::string wanted = NormalFolder(folder);
    for (InstalledProduct& product : ListInstalledProducts())
        if (!product.installLocation.empty() && NormalFolder(product.installLocation) == wanted)
            return std::move(product);
    return std::nullopt;
}

LSTATUS AddOwnedKey(const std::string& productCode, HKEY root, const std::u16string& subKey) {
    std::string entry;
    if (root == HKEY_LOCAL_MACHINE)
        entry = std::string(kMachinePrefix) + U8(subKey);
    else if (root == HKEY_CURRENT_USER)
        entry = std::string(kUserPrefix) + U8(subKey);
    else
        return ERROR_INVALID_PARAMETER;
    auto product = FindInstalledProduct(productCode);
    if (!product)
        return ERROR_FILE_NOT_FOUND;
    if (std::find(product->ownedKeys.begin(), product->ownedKeys.end(), entry) !=
        product->ownedKeys.end())
        return ERROR_SUCCESS;
    product->ownedKeys.push_back(entry);
    return WriteInstalledProduct(*product);
}

bool ParseOwnedKey(const std::string& entry, HKEY* root, std::u16string* subKey) {
    for (auto [prefix, prefixRoot] : {std::pair{kMachinePrefix, HKEY_LOCAL_MACHINE},
                                      std::pair{kUserPrefix, HKEY_CURRENT_USER}}) {
        if (entry.size() > prefix.size() && entry.starts_with(prefix)) {
            *root = prefixRoot;
            *subKey = U16(entry.substr(prefix.size()));
            return true;
        }
    }
    return false;
}

}  // namespace lumexo::installer
