// The product installed the way a user installs it: on a fresh profile LumexoSetup.exe runs
// its package quietly through the ".msi" association, the browser then shows the toolbar in
// Protected Mode with brokered writes working, and lumexo-msiexec removes it again, leaving no
// file and no row of the product behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "broker/client/broker_client.h"
#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

constexpr char kProductCode[] = "{E8D2F195-47B6-4C0A-83FD-5A9C61E7B204}";
constexpr char16_t kModuleKey[] = u"CLSID\\{5A3C7E21-0B4D-4F62-8E19-C27A5D3B6F40}\\InprocServer32";
constexpr char kPolicyKey[] =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\"
    "{C0B5A7E3-6E21-4D8C-9A43-B58F17D20E6A}";
// The browser program registers its own helper's policy when it starts at medium integrity.
constexpr char kBrowserHelperPolicyKey[] =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy\\"
    "{6B1E2C4D-8F3A-4E57-9D21-3C7A5B9E0F18}";

// Every key (as "ROOT\path") and every value (as "ROOT\path|name") of the machine's roots.
void Collect(HKEY root,
             const std::u16string& rootName,
             const std::u16string& path,
             std::set<std::string>* rows) {
    ScopedHKey key;
    if (RegOpenKeyEx(root, path, KEY_READ, key.Receive()) != ERROR_SUCCESS)
        return;
    const std::u16string here = path.empty() ? rootName : rootName + u"\\" + path;
    rows->insert(U8(here));
    std::u16string name;
    DWORD type, size;
    for (DWORD i = 0;
         size = 0, RegEnumValue(key.Get(), i, &name, &type, nullptr, &size) == ERROR_SUCCESS; ++i)
        rows->insert(U8(here + u"|" + name));
    std::vector<std::u16string> children;
    for (DWORD i = 0; RegEnumKeyEx(key.Get(), i, &name) == ERROR_SUCCESS; ++i)
        children.push_back(name);
    for (const std::u16string& child : children)
        Collect(root, rootName, path.empty() ? child : path + u"\\" + child, rows);
}

std::set<std::string> MachineRows() {
    std::set<std::string> rows;
    Collect(HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT", u"", &rows);
    Collect(HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE", u"", &rows);
    Collect(HKEY_CURRENT_USER, u"HKEY_CURRENT_USER",
            u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", &rows);
    return rows;
}

bool EveryoneMayRead(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IROTH);
}

TEST(SetupEndToEndTest, SetupInstallsTheBrowserRunsTheToolbarAndRemovalLeavesNothing) {
    TempProfile profile;
    ASSERT_EQ(RunProgram("lumexo-msiexec", {"/regserver"}).exitCode, 0);
    const std::set<std::string> before = MachineRows();

    ProgramResult setup = RunProgram("LumexoSetup.exe", {"/quiet"}, {}, 60000);
    ASSERT_EQ(setup.exitCode, 0) << setup.errors;

    const std::string folder = profile.path() + "/Program Files/Orvane Software/Lumexo Toolbar";
    const std::string dll = folder + "/Lumexo.dll";
    EXPECT_EQ(U8(ReadRegistryString(HKEY_CLASSES_ROOT, kModuleKey, u"")), dll);
    EXPECT_TRUE(EveryoneMayRead(dll)) << "PermitRead ran on the module";
    EXPECT_TRUE(EveryoneMayRead(folder + "/LumexoHelper.exe")) << "and on the broker";
    const std::u16string policy = U16(std::string(kPolicyKey).substr(sizeof "HKEY_LOCAL_MACHINE"));
    EXPECT_EQ(U8(ReadRegistryString(HKEY_LOCAL_MACHINE, policy, u"AppPath")), folder);
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, policy, u"Policy"), 3u);
    EXPECT_EQ(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Orvane", u"InstallerRunning"), 0u);
    ProgramResult listed = RunProgram("lumexo-msiexec", {"/list"});
    EXPECT_EQ(listed.output.rfind(std::string(kProductCode) + "\tLumexo Toolbar\t1.2.03\t", 0), 0u)
        << listed.output;
    for (const auto& entry : fs::directory_iterator(profile.path() + "/Temp"))
        EXPECT_TRUE(entry.is_directory()) << "left in the temporary folder: " << entry.path();

    // The browser, in Protected Mode, shows the installed toolbar.
    const std::string script = profile.path() + "/script.txt";
    std::ofstream(script) << "navigate \"file://" LUMEXO_E2E_DATA "/page.htm\"\ndump-toolbar\n"
                          << "screenshot \"" << profile.path() << "/toolbar.png\"\nquit\n";
    ProgramResult browser =
        RunProgram("lumexo-browser", {"--headless", "--script", script}, {}, 60000);
    ASSERT_EQ(browser.exitCode, 0) << browser.output << browser.errors;
    EXPECT_NE(browser.output.find("combo-box | Lumexo.SelectProxy |"), std::string::npos)
        << browser.output;
    EXPECT_NE(browser.output.find("read-only | Lumexo.CookiePreview |"), std::string::npos);
    // A write of a low-integrity process goes through the broker setup registered.
    const std::u16string product =
        u"Software\\Orvane\\Lumexo Toolbar for Microsoft Internet Explorer";
    ::setenv(kEnvIntegrity, "low", 1);
    ASSERT_TRUE(IsProtectedMode());
    EXPECT_FALSE(
        WriteRegistryString(HKEY_CURRENT_USER, product, u"Check", u"direct", std::nullopt));
    EXPECT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, product, u"Check", u"brokered", kBrokerId));
    ::setenv(kEnvIntegrity, "medium", 1);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, product, u"Check"), u"brokered");

    // Removal.
    ProgramResult removed = RunProgram("lumexo-msiexec", {"/x", kProductCode, "/qn"}, {}, 60000);
    ASSERT_EQ(removed.exitCode, 0) << removed.errors;
    EXPECT_FALSE(fs::exists(profile.path() + "/Program Files/Orvane Software"));
    EXPECT_FALSE(fs::exists(profile.path() + "/Installer/" + kProductCode + ".msi"));
    EXPECT_EQ(RunProgram("lumexo-msiexec", {"/list"}).output, "");

    // What stays of the registration: the keys marked NoRemove and the keys above them, the
    // system's containers of type libraries and interfaces (left empty), and setup's own
    // elevation policy and the browser's, which the package does not own.
    std::vector<std::string> left;
    for (const std::string& row : MachineRows())
        if (!before.count(row))
            left.push_back(row);
    const std::set<std::string> kMayStay = {
        "HKEY_CLASSES_ROOT\\CLSID",
        "HKEY_CLASSES_ROOT\\Interface",
        "HKEY_CLASSES_ROOT\\TypeLib",
        "HKEY_LOCAL_MACHINE\\Software",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Toolbar",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Low Rights",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion",
        "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
        kPolicyKey,
        std::string(kPolicyKey) + "|AppPath",
        std::string(kPolicyKey) + "|AppName",
        std::string(kPolicyKey) + "|Policy",
        kBrowserHelperPolicyKey,
        std::string(kBrowserHelperPolicyKey) + "|AppPath",
        std::string(kBrowserHelperPolicyKey) + "|AppName",
        std::string(kBrowserHelperPolicyKey) + "|Policy",
    };
    for (const std::string& row : left)
        EXPECT_TRUE(kMayStay.count(row)) << "left after removal: " << row;
}

}  // namespace
}  // namespace lumexo::test
