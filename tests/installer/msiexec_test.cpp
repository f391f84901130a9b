// lumexo-msiexec as a program: quiet runs, the listing, exit codes with their sentence, and an
// installation killed part way that the next run undoes.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/installer/install_session.h"
#include "platform/installer/installed_products.h"
#include "tests/installer/installer_test_util.h"
#include "tests/support/child_process.h"

extern char** environ;

namespace lumexo::test {
namespace {

using namespace installer;
namespace fs = std::filesystem;

ProgramResult Msiexec(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {}) {
    return RunProgram("lumexo-msiexec", arguments, environment, 60000);
}

TEST(MsiexecTest, QuietInstallListAndRemovalByCodeOrPackage) {
    TempProfile profile;
    const std::string package =
        WriteTestPackage(profile, "test.msi", TestPackage("1.2.03", kTestProductCode));
    for (const std::string& removeBy : {std::string(kTestProductCode), package}) {
        ProgramResult installed = Msiexec({"/i", package, "/qn"});
        ASSERT_EQ(installed.exitCode, 0) << installed.errors;
        EXPECT_EQ(installed.errors, "");
        ProgramResult listed = Msiexec({"/list"});
        EXPECT_EQ(listed.output, std::string(kTestProductCode) +
                                     "\tLumexo Test Product\t1.2.03\tOrvane Test\t" +
                                     TestInstallFolder(profile) + "\teveryone\n");
        EXPECT_EQ(SelfRegistration(), TestModulePath(profile));
        ProgramResult removed = Msiexec({"/x", removeBy, "/qn"});
        ASSERT_EQ(removed.exitCode, 0) << removeBy << removed.errors;
        EXPECT_EQ(Msiexec({"/list"}).output, "") << removeBy;
        EXPECT_FALSE(fs::exists(TestInstallFolder(profile))) << removeBy;
        EXPECT_EQ(SelfRegistration(), "") << removeBy;
    }
}

TEST(MsiexecTest, FailuresEndWithTheirCodeAndOneSentence) {
    TempProfile profile;
    const std::string package =
        WriteTestPackage(profile, "test.msi", TestPackage("1.2.03", kTestProductCode));
    struct {
        const char* label;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        int exitCode;
        const char* sentence;
    } const kCases[] = {
        {"no action", {"/qn"}, {}, kExitInvalidCommandLine, "The command line is wrong: no action"},
        {"missing package",
         {"/i", profile.path() + "/none.msi", "/qn"},
         {},
         kExitPackageOpenFailed,
         "The package cannot be opened"},
        {"unknown product",
         {"/x", kTestProductCode, "/qn"},
         {},
         kExitUnknownProduct,
         "is not installed, so it cannot be removed."},
        {"repair of what is not installed",
         {"/fa", package, "/qn"},
         {},
         kExitUnknownProduct,
         "is not installed, so it cannot be repaired."},
        {"failing module",
         {"/i", package, "/qn"},
         {{"LUMEXO_SELFREG_TEST", "fail"}},
         kExitFailed,
         "Installation of Lumexo Test Product failed: the module "},
        {"wizard without display",
         {"/i", package},
         {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}},
         kExitFailed,
         "There is no display"},
    };
    for (const auto& c : kCases) {
        ProgramResult result = Msiexec(c.arguments, c.environment);
        // The exit status keeps the code's low 8 bits; the sentence names it whole.
        EXPECT_EQ(result.exitCode, c.exitCode & 0xFF) << c.label << "\n" << result.errors;
        EXPECT_NE(result.errors.find("(error " + std::to_string(c.exitCode) + ")\n"),
                  std::string::npos)
            << c.label << result.errors;
        EXPECT_EQ(result.errors.rfind("lumexo-msiexec: ", 0), 0u) << c.label << result.errors;
        EXPECT_NE(result.errors.find(c.sentence), std::string::npos) << c.label << result.errors;
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << c.label;
        EXPECT_EQ(Msiexec({"/list"}).output, "") << c.label;
    }
}

TEST(MsiexecTest, AnInstallationKilledPartWayIsUndoneByTheNextRun) {
    TempProfile profile;
    const std::string package =
        WriteTestPackage(profile, "test.msi", TestPackage("1.2.03", kTestProductCode));
    const std::string program = BinDirectory() + "/lumexo-msiexec";
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back("LUMEXO_SELFREG_TEST=hang");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = program, a1 = "/i", a2 = package, a3 = "/qn";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // The module announces that its registration has begun; the files are in place by then.
    const std::string started = profile.path() + "/selfreg-started";
    for (int i = 0; i < 400 && !fs::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool reached = fs::exists(started);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(reached) << "the installation never reached the module's registration";
    ASSERT_TRUE(fs::exists(TestReadmePath(profile))) << "killed with its files half installed";
    ASSERT_EQ(SelfRegistration(), TestModulePath(profile));

    // Any next run (here the listing) first undoes what was left.
    ProgramResult listed = Msiexec({"/list"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_EQ(listed.output, "");
    EXPECT_FALSE(fs::exists(profile.path() + "/Program Files/Orvane Test"));
    EXPECT_EQ(SelfRegistration(), "");
    EXPECT_TRUE(TreeOf(profile.path() + "/Installer/Rollback").empty());

    // And the next installation starts clean.
    ProgramResult installed = Msiexec({"/i", package, "/qn"});
    EXPECT_EQ(installed.exitCode, 0) << installed.errors;
    EXPECT_EQ(ListInstalledProducts().size(), 1u);
}

TEST(MsiexecTest, RegserverAssociatesPackagesWithTheInstaller) {
    TempProfile profile;
    ASSERT_EQ(Msiexec({"/regserver"}).exitCode, 0);
    const std::string program = fs::canonical(BinDirectory() + "/lumexo-msiexec").string();
    EXPECT_EQ(U8(ReadRegistryString(HKEY_CLASSES_ROOT, u".msi", u"")), "Msi.Package");
    EXPECT_EQ(U8(ReadRegistryString(HKEY_CLASSES_ROOT, u"Msi.Package\\shell\\Open\\command", u"")),
              "\"" + program + "\" /i \"%1\" %*");
}

}  // namespace
}  // namespace lumexo::test
