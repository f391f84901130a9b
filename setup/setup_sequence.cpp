#include "setup/setup_sequence.h"

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/installer/installed_products.h"
#include "platform/registry/registry.h"

namespace lumexo {
namespace {

constexpr std::u16string_view kMakerKey = u"Software\\Orvane";
constexpr std::u16string_view kInstallerRunning = u"InstallerRunning";
// Where the toolbar module's registration names the installed module.
constexpr std::u16string_view kModuleServerKey =
    u"CLSID\\{5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40}\\InprocServer32";
constexpr std::u16string_view kBrokerFileName = u"LumexoHelper.exe";
constexpr DWORD kPolicyMediumWithoutPrompt = 3;

constexpr int kWindows9xClass = 1;
constexpr int kNt6Class = 5;

bool KeyExists(HKEY root, const std::u16string& subKey) {
    ScopedHKey key;
    return RegOpenKeyEx(root, subKey, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

}  // namespace

std::optional<DWORD> RunSetupSequence(HMODULE module, SetupMode mode, WaitStyle waitStyle) {
    // The marker and the policy are best effort: without rights for a key, setup goes on.
    (void)WriteRegistryDword(HKEY_CURRENT_USER, kMakerKey, kInstallerRunning, 1, std::nullopt);
    const std::optional<DWORD> packageResult =
        RunEmbeddedFile(module, u"Setup", u"msi", kPackageResourceId,
                        mode == SetupMode::kQuiet ? u"/qn" : u"", waitStyle);
    (void)WriteRegistryDword(HKEY_CURRENT_USER, kMakerKey, kInstallerRunning, 0, std::nullopt);

    const int osClass = GetOsVersionClass();
    if (osClass == kWindows9xClass)
        return packageResult;
    // A cancelled or failed package leaves no module registered (or an earlier version's).
    const std::u16string modulePath = ReadRegistryString(HKEY_CLASSES_ROOT, kModuleServerKey, u"");
    if (modulePath.empty())
        return packageResult;
    // PermitRead takes its whole command line as the path, so it is passed unquoted.
    (void)RunEmbeddedFile(module, u"PermitRead", u"exe", kPermitReadResourceId, modulePath,
                          waitStyle);
    if (osClass != kNt6Class)
        return packageResult;
    const std::size_t slash = modulePath.rfind(u'/');
    if (slash == std::u16string::npos)
        return packageResult;
    const std::u16string folder = modulePath.substr(0, slash);
    (void)RunEmbeddedFile(module, u"PermitRead", u"exe", kPermitReadResourceId,
                          folder + u"/" + std::u16string(kBrokerFileName), waitStyle);
    const std::u16string policy = std::u16string(kElevationPolicyKey) + std::u16string(kBrokerId);
    const bool policyExisted = KeyExists(HKEY_LOCAL_MACHINE, policy);
    (void)WriteRegistryString(HKEY_LOCAL_MACHINE, policy, u"AppPath", folder, std::nullopt);
    (void)WriteRegistryString(HKEY_LOCAL_MACHINE, policy, u"AppName", kBrokerFileName,
                              std::nullopt);
    (void)WriteRegistryDword(HKEY_LOCAL_MACHINE, policy, u"Policy", kPolicyMediumWithoutPrompt,
                             std::nullopt);
    // A policy that this run created belongs to the product in that folder, whose removal then
    // takes it back instead of leaving it pointing at a deleted folder; one that was there
    // before stays someone else's.
    if (!policyExisted && KeyExists(HKEY_LOCAL_MACHINE, policy)) {
        if (auto product = installer::FindProductInstalledIn(U8(folder)))
            (void)installer::AddOwnedKey(product->productCode, HKEY_LOCAL_MACHINE, policy);
    }
    return packageResult;
}

}  // namespace lumexo
