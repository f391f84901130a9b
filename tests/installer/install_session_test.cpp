// The standard actions in this process: install, remove, repair and upgrade of a test product
// whose module registers itself, and the rollback of every run that fails or is cancelled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/installer/install_session.h"
#include "platform/installer/installed_products.h"
#include "platform/registry/registry.h"
#include "tests/installer/installer_test_util.h"

namespace lumexo::test {
namespace {

using namespace installer;
namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstallSessionTest : public ::testing::Test {
  protected:
    void SetUp() override { ::unsetenv("LUMEXO_SELFREG_TEST"); }
    void TearDown() override { ::unsetenv("LUMEXO_SELFREG_TEST"); }

    InstallResult Install(const Package& package,
                          const std::string& path,
                          const PropertyMap& properties = {},
                          const ProgressFunction& progress = {}) {
        InstallResult failure;
        auto session = InstallSession::Begin(&failure);
        if (!session)
            return failure;
        return session->Install(package, path, properties, progress);
    }
    InstallResult Remove(const std::string& code) {
        InstallResult failure;
        auto session = InstallSession::Begin(&failure);
        return session ? session->Remove(code, {}) : failure;
    }

    // Nothing of the test product is left: no file or folder it made, no entry, no cached
    // package, no registration.
    void ExpectNothingInstalled(const std::string& label) {
        EXPECT_FALSE(fs::exists(profile.path() + "/Program Files/Orvane Test")) << label;
        EXPECT_TRUE(ListInstalledProducts().empty()) << label;
        EXPECT_EQ(SelfRegistration(), "") << label;
        EXPECT_TRUE(TreeOf(profile.path() + "/Installer/Rollback").empty()) << label;
        EXPECT_FALSE(fs::exists(profile.path() + "/Installer/" + kTestProductCode + ".msi"))
            << label;
    }

    TempProfile profile;
};

TEST_F(InstallSessionTest, InstallPlacesFilesRegistersAndListsTheProductAndRemovalUndoesAll) {
    const std::string path =
        WriteTestPackage(profile, "test.msi", TestPackage("1.2.03", kTestProductCode));
    InstallResult result = Install(TestPackage("1.2.03", kTestProductCode), path);
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.message;

    EXPECT_EQ(ReadText(TestReadmePath(profile)), "Version 1.2.03\n");
    EXPECT_EQ(fs::status(TestModulePath(profile)).permissions() & fs::perms::others_read,
              fs::perms::none)
        << "installed files are not open to everyone until setup says so";
    EXPECT_EQ(SelfRegistration(), TestModulePath(profile));
    auto products = ListInstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    const InstalledProduct& product = products[0];
    EXPECT_EQ(product.productCode, kTestProductCode);
    EXPECT_EQ(product.productName, "Lumexo Test Product");
    EXPECT_EQ(product.version, "1.2.03");
    EXPECT_EQ(product.publisher, "Orvane Test");
    EXPECT_EQ(product.installLocation, TestInstallFolder(profile));
    EXPECT_TRUE(product.perMachine) << "ALLUSERS=2 installs for everyone";
    EXPECT_TRUE(fs::exists(product.localPackage));
    EXPECT_EQ(U8(ReadRegistryString(HKEY_LOCAL_MACHINE, ProductKeyPath(kTestProductCode),
                                    u"UninstallString")),
              std::string("lumexo-msiexec /x ") + kTestProductCode);

    result = Remove(kTestProductCode);
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.message;
    ExpectNothingInstalled("after removal");
    EXPECT_FALSE(fs::exists(profile.path() + "/Program Files"))
        << "the installation created it, so the removal takes it away again";
}

TEST_F(InstallSessionTest, AFailingRegistrationRollsBackAndKeepsWhatWasThereBefore) {
    // A file of the same name is already in the folder: it comes back after the rollback.
    fs::create_directories(TestInstallFolder(profile) + "/docs");
    std::ofstream(TestReadmePath(profile)) << "the user's own";
    ::setenv("LUMEXO_SELFREG_TEST", "fail", 1);
    const Package package = TestPackage("1.2.03", kTestProductCode);
    InstallResult result = Install(package, WriteTestPackage(profile, "test.msi", package));
    EXPECT_EQ(result.exitCode, kExitFailed);
    EXPECT_NE(result.message.find("failed to register (0x80004005)"), std::string::npos)
        << result.message;
    EXPECT_NE(result.message.find("Nothing was changed."), std::string::npos) << result.message;
    EXPECT_EQ(ReadText(TestReadmePath(profile)), "the user's own");
    EXPECT_FALSE(fs::exists(TestModulePath(profile)));
    EXPECT_EQ(SelfRegistration(), "") << "the rollback unregistered the module";
    EXPECT_TRUE(ListInstalledProducts().empty());
}

TEST_F(InstallSessionTest, CancellingAtAnyStepRollsBackEverything) {
    const Package package = TestPackage("1.2.03", kTestProductCode);
    const std::string path = WriteTestPackage(profile, "test.msi", package);
    // Steps: initialising, two files, one module, the product's registration.
    for (int cancelAt = 0; cancelAt < 5; ++cancelAt) {
        int seen = 0;
        InstallResult result = Install(package, path, {}, [&](const ProgressStep& step) {
            EXPECT_EQ(step.total, 5);
            return seen++ < cancelAt;
        });
        const std::string label = "cancelled at step " + std::to_string(cancelAt);
        EXPECT_EQ(result.exitCode, kExitCancelled) << label;
        EXPECT_EQ(result.message,
                  "Installation of Lumexo Test Product was cancelled. Nothing was changed.")
            << label;
        ExpectNothingInstalled(label);
    }
}

TEST_F(InstallSessionTest, JustMeRegistersForTheUserAndTargetDirChoosesTheFolder) {
    const Package package = TestPackage("1.2.03", kTestProductCode);
    const std::string folder = profile.path() + "/my programs/test";
    InstallResult result = Install(package, WriteTestPackage(profile, "test.msi", package),
                                   {{"ALLUSERS", ""}, {"TARGETDIR", folder}});
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.message;
    EXPECT_TRUE(fs::exists(folder + "/docs/readme.txt"));
    auto product = FindInstalledProduct(kTestProductCode);
    ASSERT_TRUE(product);
    EXPECT_FALSE(product->perMachine);
    EXPECT_EQ(product->installLocation, folder);
    EXPECT_TRUE(
        ReadRegistryString(HKEY_LOCAL_MACHINE, ProductKeyPath(kTestProductCode), u"DisplayName")
            .empty());
    ASSERT_EQ(Remove(kTestProductCode).exitCode, kExitSuccess);
    EXPECT_TRUE(TreeOf(profile.path() + "/my programs").empty());
    EXPECT_TRUE(ListInstalledProducts().empty());
}

TEST_F(InstallSessionTest, AnUpgradeRemovesTheOlderVersionFirst) {
    const Package older = TestPackage("1.1.0", kTestOldProductCode);
    ASSERT_EQ(Install(older, WriteTestPackage(profile, "old.msi", older)).exitCode, kExitSuccess);
    const Package newer = TestPackage("1.2.03", kTestProductCode);
    InstallResult result = Install(newer, WriteTestPackage(profile, "new.msi", newer));
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.message;
    auto products = ListInstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].productCode, kTestProductCode);
    EXPECT_EQ(ReadText(TestReadmePath(profile)), "Version 1.2.03\n");
    EXPECT_EQ(SelfRegistration(), TestModulePath(profile));
    EXPECT_FALSE(fs::exists(profile.path() + "/Installer/" + kTestOldProductCode + ".msi"));
}

TEST_F(InstallSessionTest, AFailedUpgradePutsTheOlderVersionBack) {
    const Package older = TestPackage("1.1.0", kTestOldProductCode);
    ASSERT_EQ(Install(older, WriteTestPackage(profile, "old.msi", older)).exitCode, kExitSuccess);
    ::setenv("LUMEXO_SELFREG_TEST", "fail", 1);
    const Package newer = TestPackage("1.2.03", kTestProductCode);
    EXPECT_EQ(Install(newer, WriteTestPackage(profile, "new.msi", newer)).exitCode, kExitFailed);
    ::unsetenv("LUMEXO_SELFREG_TEST");
    auto products = ListInstalledProducts();
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].productCode, kTestOldProductCode);
    EXPECT_EQ(ReadText(TestReadmePath(profile)), "Version 1.1.0\n");
    EXPECT_EQ(SelfRegistration(), TestModulePath(profile)) << "registered again by the rollback";
    EXPECT_TRUE(fs::exists(products[0].localPackage));
}

TEST_F(InstallSessionTest, VersionsOutsideTheUpgradeRangeStay) {
    struct {
        const char* installed;
        bool removed;
    } const kCases[] = {{"1.0.0.0", true}, {"0.9", false}, {"1.2.03", false}, {"1.3", false}};
    for (const auto& c : kCases) {
        TempProfile own;
        const Package older = TestPackage(c.installed, kTestOldProductCode);
        ASSERT_EQ(Install(older, WriteTestPackage(own, "old.msi", older),
                          {{"TARGETDIR", own.path() + "/old"}})
                      .exitCode,
                  kExitSuccess);
        const Package newer = TestPackage("1.2.03", kTestProductCode);
        ASSERT_EQ(Install(newer, WriteTestPackage(own, "new.msi", newer)).exitCode, kExitSuccess);
        EXPECT_EQ(FindInstalledProduct(kTestOldProductCode).has_value(), !c.removed) << c.installed;
        EXPECT_EQ(fs::exists(own.path() + "/old/docs/readme.txt"), !c.removed) << c.installed;
    }
}

TEST_F(InstallSessionTest, RepairWritesMissingFilesAndRegistersAgain) {
    const Package package = TestPackage("1.2.03", kTestProductCode);
    const std::string path = WriteTestPackage(profile, "test.msi", package);
    ASSERT_EQ(Install(package, path).exitCode, kExitSuccess);
    fs::remove(TestReadmePath(profile));
    ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u"LumexoSelfRegTest"), ERROR_SUCCESS);
    InstallResult failure;
    auto session = InstallSession::Begin(&failure);
    ASSERT_TRUE(session);
    InstallResult result = session->Repair(package, path, {});
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.message;
    EXPECT_EQ(ReadText(TestReadmePath(profile)), "Version 1.2.03\n");
    EXPECT_EQ(SelfRegistration(), TestModulePath(profile));
    EXPECT_EQ(ListInstalledProducts().size(), 1u);
}

TEST_F(InstallSessionTest, OneRunAtATimeAndUnknownProductsAreNamed) {
    InstallResult failure;
    auto first = InstallSession::Begin(&failure);
    ASSERT_TRUE(first);
    EXPECT_FALSE(InstallSession::Begin(&failure));
    EXPECT_EQ(failure.exitCode, kExitAlreadyRunning);
    InstallResult result = first->Remove(kTestProductCode, {});
    EXPECT_EQ(result.exitCode, kExitUnknownProduct);
    EXPECT_NE(result.message.find(kTestProductCode), std::string::npos);
}

// Setup writes the broker's elevation policy after the package ran and hands a policy it
// created to the installed product; removal takes it back, a removal rolled back restores it,
// and a policy that was there before (not handed over) stays as it was.
class OwnedKeyTest : public InstallSessionTest {
  protected:
    std::u16string PolicyKey() const {
        return std::u16string(kElevationPolicyKey) + std::u16string(kBrokerId);
    }
    void WritePolicy(const std::string& folder) {
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, PolicyKey(), u"AppPath", U16(folder),
                                        std::nullopt));
        ASSERT_TRUE(
            WriteRegistryDword(HKEY_LOCAL_MACHINE, PolicyKey(), u"Policy", 3, std::nullopt));
    }
    bool PolicyExists() const {
        ScopedHKey key;
        return RegOpenKeyEx(HKEY_LOCAL_MACHINE, PolicyKey(), KEY_READ, key.Receive()) ==
               ERROR_SUCCESS;
    }
    void InstallTestProduct() {
        const Package package = TestPackage("1.2.03", kTestProductCode);
        InstallResult result = Install(package, WriteTestPackage(profile, "test.msi", package));
        ASSERT_EQ(result.exitCode, kExitSuccess) << result.message;
    }
};

TEST_F(OwnedKeyTest, AKeyHandedToTheProductIsRemovedWithItAndSurvivesARepair) {
    InstallTestProduct();
    WritePolicy(TestInstallFolder(profile));
    auto product = FindProductInstalledIn(TestInstallFolder(profile) + "/");
    ASSERT_TRUE(product) << "found by its folder, a trailing slash aside";
    ASSERT_EQ(AddOwnedKey(product->productCode, HKEY_LOCAL_MACHINE, PolicyKey()), ERROR_SUCCESS);
    ASSERT_EQ(AddOwnedKey(product->productCode, HKEY_LOCAL_MACHINE, PolicyKey()), ERROR_SUCCESS);
    const Package package = TestPackage("1.2.03", kTestProductCode);
    {
        InstallResult failure;
        auto session = InstallSession::Begin(&failure);
        ASSERT_TRUE(session);
        ASSERT_EQ(
            session->Repair(package, WriteTestPackage(profile, "repair.msi", package), {}).exitCode,
            kExitSuccess);
    }
    EXPECT_EQ(FindInstalledProduct(kTestProductCode)->ownedKeys,
              std::vector<std::string>{"HKLM\\" + U8(PolicyKey())})
        << "recorded once, and kept by the repair";

    InstallResult result = Remove(kTestProductCode);
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.message;
    EXPECT_FALSE(PolicyExists()) << "no policy is left pointing at the deleted folder";
    ExpectNothingInstalled("after removal");
}

TEST_F(OwnedKeyTest, ARemovalRolledBackPutsTheKeyBack) {
    InstallTestProduct();
    WritePolicy(TestInstallFolder(profile));
    ASSERT_EQ(AddOwnedKey(kTestProductCode, HKEY_LOCAL_MACHINE, PolicyKey()), ERROR_SUCCESS);
    InstallResult failure;
    auto session = InstallSession::Begin(&failure);
    ASSERT_TRUE(session);
    // Cancelled once the key went, while the modules are unregistered.
    InstallResult result = session->Remove(kTestProductCode, [](const ProgressStep& step) {
        return step.description.rfind("Unregistering modules", 0) != 0;
    });
    EXPECT_EQ(result.exitCode, kExitCancelled) << result.message;
    EXPECT_EQ(U8(ReadRegistryString(HKEY_LOCAL_MACHINE, PolicyKey(), u"AppPath")),
              TestInstallFolder(profile));
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, PolicyKey(), u"Policy"), 3u);
}

TEST_F(OwnedKeyTest, APolicyThatWasThereBeforeIsLeftAsItWas) {
    WritePolicy("/somewhere/else");
    InstallTestProduct();
    InstallResult result = Remove(kTestProductCode);
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.message;
    EXPECT_EQ(U8(ReadRegistryString(HKEY_LOCAL_MACHINE, PolicyKey(), u"AppPath")),
              "/somewhere/else");
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, PolicyKey(), u"Policy"), 3u);
}

TEST(OwnedKeyEntryTest, OnlyTheMachineAndUserRootsAreRecorded) {
    TempProfile profile;
    EXPECT_EQ(AddOwnedKey(kTestProductCode, HKEY_LOCAL_MACHINE, u"Software\\X"),
              ERROR_FILE_NOT_FOUND)
        << "no such product";
    EXPECT_EQ(AddOwnedKey(kTestProductCode, HKEY_CLASSES_ROOT, u"X"), ERROR_INVALID_PARAMETER);
    const struct {
        const char* entry;
        bool parsed;
        HKEY root;
        const char16_t* subKey;
    } kCases[] = {
        {"HKLM\\Software\\A", true, HKEY_LOCAL_MACHINE, u"Software\\A"},
        {"HKCU\\Software\\B", true, HKEY_CURRENT_USER, u"Software\\B"},
        {"HKLM\\", false, HKEY{}, u""},
        {"HKCR\\CLSID", false, HKEY{}, u""},
        {"", false, HKEY{}, u""},
    };
    for (const auto& c : kCases) {
        HKEY root{};
        std::u16string subKey;
        EXPECT_EQ(ParseOwnedKey(c.entry, &root, &subKey), c.parsed) << c.entry;
        if (c.parsed) {
            EXPECT_EQ(root, c.root) << c.entry;
            EXPECT_EQ(subKey, c.subKey) << c.entry;
        }
    }
}

}  // namespace
}  // namespace lumexo::test
