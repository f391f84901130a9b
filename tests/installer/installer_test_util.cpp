#include "tests/installer/installer_test_util.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/text.h"
#include "platform/registry/registry.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

installer::Package TestPackage(const std::string& version, const std::string& productCode) {
    using namespace installer;
    Package package;
    package.properties = {{"ProductName", "Lumexo Test Product"},
                          {"Manufacturer", "Orvane Test"},
                          {"ProductVersion", version},
                          {"ProductCode", productCode},
                          {"UpgradeCode", kTestUpgradeCode},
                          {"ALLUSERS", "2"}};
    package.directories = {{"TARGETDIR", "", "[ProgramFilesFolder][Manufacturer]\\[ProductName]"},
                           {"DOCS", "TARGETDIR", "docs"}};
    package.features = {{"Main", "Everything", 1}};
    package.components = {
        {"Module", "{11111111-2222-4333-8444-555555555555}", "TARGETDIR", 0, "Module", "Main"},
        {"Readme", "{66666666-7777-4888-9999-AAAAAAAAAAAA}", "DOCS", 0, "Readme", "Main"}};
    FileRow module;
    module.file = "Module";
    module.component = "Module";
    module.fileName = "TESTREG.DLL|InstallerTestSelfReg.dll";
    module.attributes = kFileAttributeVital;
    module.sequence = 1;
    module.bytes = ReadBytes(BinDirectory() + "/InstallerTestSelfReg.dll");
    FileRow readme;
    readme.file = "Readme";
    readme.component = "Readme";
    readme.fileName = "readme.txt";
    readme.attributes = kFileAttributeVital;
    readme.sequence = 2;
    const std::string text = "Version " + version + "\n";
    readme.bytes.assign(text.begin(), text.end());
    package.files = {module, readme};
    package.upgrades = {{kTestUpgradeCode, "1.0.0.0", version, "", kUpgradeVersionMinInclusive,
                         "PREVIOUSVERSIONSINSTALLED"}};
    package.selfRegFiles = {"Module"};
    return package;
}

std::string WriteTestPackage(const TempProfile& profile,
                             const std::string& name,
                             const installer::Package& package) {
    const std::string path = profile.path() + "/" + name;
    const std::string error = installer::WritePackage(path, package);
    EXPECT_EQ(error, "");
    return path;
}

std::string TestInstallFolder(const TempProfile& profile) {
    return profile.path() + "/Program Files/Orvane Test/Lumexo Test Product";
}

std::string TestModulePath(const TempProfile& profile) {
    return TestInstallFolder(profile) + "/InstallerTestSelfReg.dll";
}

std::string TestReadmePath(const TempProfile& profile) {
    return TestInstallFolder(profile) + "/docs/readme.txt";
}

std::string SelfRegistration() {
    ScopedHKey key;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, u"LumexoSelfRegTest", KEY_READ, key.Receive()) !=
        ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    char16_t buffer[1024] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueEx(key.Get(), u"", &type, buffer, &size) != ERROR_SUCCESS)
        return "(unreadable)";
    return U8(std::u16string(buffer, size / 2 ? size / 2 - 1 : 0));
}

std::vector<std::string> TreeOf(const std::string& folder) {
    std::vector<std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        entries.push_back(it->path().string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace lumexo::test
