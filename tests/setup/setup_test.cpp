// The setup sequence and the running of embedded files, in this process: the test program
// carries a stand-in package (started through a test association for ".msi") and the recorder
// in place of PermitRead, which write down how they were started.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/installer/installed_products.h"
#include "platform/registry/registry.h"
#include "platform/system/os_version.h"
#include "platform/system/temp_path.h"
#include "setup/embedded_file.h"
#include "setup/setup_sequence.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kModuleKey[] = u"CLSID\\{5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40}\\InprocServer32";
constexpr char16_t kPolicyKey[] =
    u"Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\"
    u"{C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6A}";

class SetupSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // ".msi" files open with the recorder, as they would with the installer.
        const std::string recorder = BinDirectory() + "/setup-test-recorder";
        ASSERT_TRUE(
            WriteRegistryString(HKEY_CLASSES_ROOT, u".msi", u"", u"Test.Package", std::nullopt));
        ASSERT_TRUE(WriteRegistryString(HKEY_CLASSES_ROOT, u"Test.Package\\shell\\Open\\command",
                                        u"", U16("\"" + recorder + "\" \"%1\" %*"), std::nullopt));
        temp = U8(GetTempPath());
        ASSERT_FALSE(temp.empty());
    }

    // The recorded starts, one line each.
    std::vector<std::string> Recorded() const {
        std::ifstream in(profile.path() + "/recorded.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    void InstallModuleAt(const std::string& path) {
        ASSERT_TRUE(
            WriteRegistryString(HKEY_CLASSES_ROOT, kModuleKey, u"", U16(path), std::nullopt));
    }
    bool PolicyWritten() const {
        return !ReadRegistryData(HKEY_LOCAL_MACHINE, kPolicyKey, u"Policy").empty();
    }

    TempProfile profile;
    std::string temp;  // ends in "/"
};

TEST(ChooseTempFileNameTest, TheFirstFreeNameIsTaken) {
    TempProfile profile;
    const std::string folder = profile.path() + "/";
    struct {
        std::vector<const char*> existing;
        const char* expected;
    } const kCases[] = {
        {{}, "Setup.msi"},
        {{"Setup.msi"}, "Setup0000.msi"},
        {{"Setup.msi", "Setup0000.msi", "Setup0001.msi"}, "Setup0002.msi"},
        {{"Setup.msi", "Setup0001.msi"}, "Setup0000.msi"},
        {{"Setup0000.msi"}, "Setup.msi"},
    };
    for (const auto& c : kCases) {
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        std::string label;
        for (const char* name : c.existing) {
            std::ofstream(folder + name) << "x";
            label += std::string(name) + " ";
        }
        EXPECT_EQ(U8(ChooseTempFileName(U16(folder), u"Setup", u"msi")), folder + c.expected)
            << "existing: " << label;
    }
    // Every name taken: none is left.
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Setup%04d.msi", i);
        std::ofstream(folder + name) << "x";
    }
    std::ofstream(folder + "Setup.msi") << "x";
    EXPECT_EQ(ChooseTempFileName(U16(folder), u"Setup", u"msi"), u"");
}

TEST_F(SetupSequenceTest, AnExistingSetupMsiStaysAndTheNumberedCopyRunsAndGoes) {
    std::ofstream(temp + "Setup.msi") << "someone else's";
    auto code = RunEmbeddedFile(nullptr, u"Setup", u"msi", kPackageResourceId, u"/qn",
                                WaitStyle::kDispatching);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0u);
    ASSERT_EQ(Recorded().size(), 1u);
    EXPECT_EQ(Recorded()[0], "setup-test-recorder|" + temp + "Setup0000.msi /qn|file|0")
        << "the package ran by its default action, with its file in place";
    EXPECT_FALSE(fs::exists(temp + "Setup0000.msi")) << "deleted after its program ended";
    std::ifstream kept(temp + "Setup.msi");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "someone else's");
}

TEST_F(SetupSequenceTest, TheStartedProgramsExitCodeIsAnswered) {
    ::setenv("LUMEXO_RECORDER_EXIT", "7", 1);
    auto code = RunEmbeddedFile(nullptr, u"PermitRead", u"exe", kPermitReadResourceId, u"x y",
                                WaitStyle::kBlocking);
    ::unsetenv("LUMEXO_RECORDER_EXIT");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 7u);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"PermitRead.exe|x y|no file|0"});
    EXPECT_FALSE(fs::exists(temp + "PermitRead.exe"));
}

TEST_F(SetupSequenceTest, AMissingResourceOrAssociationSkipsTheStepWithoutLeavingAFile) {
    EXPECT_FALSE(RunEmbeddedFile(nullptr, u"Setup", u"msi", 999, u"", WaitStyle::kBlocking));
    ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u".msi"), ERROR_SUCCESS);
    EXPECT_FALSE(
        RunEmbeddedFile(nullptr, u"Setup", u"msi", kPackageResourceId, u"", WaitStyle::kBlocking));
    EXPECT_TRUE(Recorded().empty());
    EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(SetupSequenceTest, OnNt6BothFilesAreMadeReadableAndThePolicyIsWritten) {
    // A folder with spaces reaches PermitRead whole and unquoted.
    const std::string folder = profile.path() + "/Program Files/Orvane Software/Lumexo Toolbar";
    InstallModuleAt(folder + "/Lumexo.dll");
    auto code = RunSetupSequence(nullptr, SetupMode::kInteractive, WaitStyle::kDispatching);
    ASSERT_TRUE(code);
    const std::vector<std::string> expected = {
        "setup-test-recorder|" + temp + "Setup.msi|file|1",
        "PermitRead.exe|" + folder + "/Lumexo.dll|no file|0",
        "PermitRead.exe|" + folder + "/LumexoHelper.exe|no file|0",
    };
    EXPECT_EQ(Recorded(), expected) << "InstallerRunning is 1 only while the package runs";
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Orvane", u"InstallerRunning"), 0u);
    EXPECT_EQ(U8(ReadRegistryString(HKEY_LOCAL_MACHINE, kPolicyKey, u"AppPath")), folder);
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kPolicyKey, u"AppName"), u"LumexoHelper.exe");
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kPolicyKey, u"Policy"), 3u);
    EXPECT_TRUE(fs::is_empty(temp)) << "every embedded file was deleted";
}

TEST_F(SetupSequenceTest, QuietModeRunsThePackageWithQn) {
    auto code = RunSetupSequence(nullptr, SetupMode::kQuiet, WaitStyle::kBlocking);
    ASSERT_TRUE(code);
    EXPECT_EQ(Recorded(),
              std::vector<std::string>{"setup-test-recorder|" + temp + "Setup.msi /qn|file|1"});
}

TEST_F(SetupSequenceTest, APackageThatRegisteredNothingEndsTheSequence) {
    ::setenv("LUMEXO_RECORDER_EXIT", "1602", 1);
    auto code = RunSetupSequence(nullptr, SetupMode::kQuiet, WaitStyle::kBlocking);
    ::unsetenv("LUMEXO_RECORDER_EXIT");
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1602u & 0xFF) << "the package's code (its exit status's 8 bits) is setup's";
    EXPECT_EQ(Recorded().size(), 1u) << "no PermitRead without an installed module";
    EXPECT_FALSE(PolicyWritten());
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Orvane", u"InstallerRunning"), 0u);
}

TEST_F(SetupSequenceTest, ABareModuleNameStopsAfterTheFirstPermitRead) {
    InstallModuleAt("Lumexo.dll");
    ASSERT_TRUE(RunSetupSequence(nullptr, SetupMode::kQuiet, WaitStyle::kBlocking));
    const std::vector<std::string> recorded = Recorded();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1], "PermitRead.exe|Lumexo.dll|no file|0");
    EXPECT_FALSE(PolicyWritten());
}

// The version class is kept for the life of a process, and each case here runs in its own.
TEST_F(SetupSequenceTest, OnXpTheModuleIsMadeReadableButNoPolicyIsWritten) {
    SetOsVersionOverride({5, 1, VER_PLATFORM_WIN32_NT});
    InstallModuleAt(profile.path() + "/Lumexo.dll");
    ASSERT_TRUE(RunSetupSequence(nullptr, SetupMode::kQuiet, WaitStyle::kBlocking));
    ClearOsVersionOverride();
    const std::vector<std::string> recorded = Recorded();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1], "PermitRead.exe|" + profile.path() + "/Lumexo.dll|no file|0");
    EXPECT_FALSE(PolicyWritten());
}

TEST_F(SetupSequenceTest, OnWindows9xNothingFollowsThePackage) {
    SetOsVersionOverride({4, 10, VER_PLATFORM_WIN32_WINDOWS});
    InstallModuleAt(profile.path() + "/Lumexo.dll");
    ASSERT_TRUE(RunSetupSequence(nullptr, SetupMode::kQuiet, WaitStyle::kBlocking));
    ClearOsVersionOverride();
    EXPECT_EQ(Recorded().size(), 1u);
    EXPECT_FALSE(PolicyWritten());
}

// The policy setup creates is handed to the product installed in the module's folder, so that
// removing the product takes it back; a policy that was already there is not.
TEST_F(SetupSequenceTest, ANewPolicyIsHandedToTheInstalledProductAnOldOneIsNot) {
    const std::string folder = profile.path() + "/Program Files/Orvane Software/Lumexo Toolbar";
    const std::string owned = "HKLM\\" + U8(kPolicyKey);
    installer::InstalledProduct product;
    product.productCode = "{E8D2F195-47B6-4C0A-83FD-5A9C61E7B204}";
    product.productName = "Lumexo Toolbar";
    product.installLocation = folder;
    product.localPackage = profile.path() + "/Installer/cached.msi";
    ASSERT_EQ(installer::WriteInstalledProduct(product), ERROR_SUCCESS);
    InstallModuleAt(folder + "/Lumexo.dll");

    ASSERT_TRUE(
        WriteRegistryString(HKEY_LOCAL_MACHINE, kPolicyKey, u"AppPath", u"/old", std::nullopt));
    ASSERT_TRUE(RunSetupSequence(nullptr, SetupMode::kQuiet, WaitStyle::kDispatching));
    EXPECT_TRUE(installer::FindInstalledProduct(product.productCode)->ownedKeys.empty())
        << "the policy was there before setup";

    ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, kPolicyKey), ERROR_SUCCESS);
    ASSERT_TRUE(RunSetupSequence(nullptr, SetupMode::kQuiet, WaitStyle::kDispatching));
    EXPECT_EQ(installer::FindInstalledProduct(product.productCode)->ownedKeys,
              std::vector<std::string>{owned});
}

}  // namespace
}  // namespace lumexo::test
