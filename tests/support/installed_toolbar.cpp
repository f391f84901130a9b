#include "tests/support/installed_toolbar.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "broker/client/broker_client.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"

namespace lumexo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kBrowserTimeoutMs = 60000;
constexpr int kRegistrationTimeoutMs = 30000;

}  // namespace

const char* BrowserModeName(BrowserMode mode) {
    return mode == BrowserMode::kProtected ? "Protected Mode" : "no Protected Mode";
}

void InstalledToolbarTest::SetUp() {
    const fs::path folder = fs::path(profile.path()) / "Program Files" / "Lumexo";
    fs::create_directories(folder);
    for (const char* file : {"Lumexo.dll", "LumexoHelper.exe"})
        fs::copy_file(fs::path(BinDirectory()) / file, folder / file);
    dll = (folder / "Lumexo.dll").string();
    ProgramResult registered = RunProgram("lumexo-regsvr", {"/s", dll}, {}, kRegistrationTimeoutMs);
    ASSERT_EQ(registered.exitCode, 0) << registered.errors;
    // The broker's elevation policy: medium integrity without asking.
    const std::u16string policy = std::u16string(kElevationPolicyKey) + std::u16string(kBrokerId);
    ScopedHKey key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, policy, 0, KEY_ALL_ACCESS, key.Receive()),
              ERROR_SUCCESS);
    for (auto [name, text] : {std::pair<const char16_t*, std::string>{u"AppPath", folder.string()},
                              {u"AppName", "LumexoHelper.exe"}}) {
        const auto bytes = RegStringBytes(U16(text));
        ASSERT_EQ(
            RegSetValueEx(key.Get(), name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
    }
    const DWORD silentMedium = 3;
    ASSERT_EQ(RegSetValueEx(key.Get(), u"Policy", REG_DWORD, &silentMedium, sizeof(DWORD)),
              ERROR_SUCCESS);
}

std::string InstalledToolbarTest::RunBrowser(BrowserMode mode,
                                             const std::string& script,
                                             int expectedExit) {
    const fs::path path = fs::path(profile.path()) / "script.txt";
    std::ofstream(path) << script;
    std::vector<std::string> arguments = {"--headless", "--script", path.string()};
    if (mode == BrowserMode::kMedium)
        arguments.push_back("--no-protected-mode");
    ProgramResult result = RunProgram("lumexo-browser", arguments, {}, kBrowserTimeoutMs);
    EXPECT_EQ(result.exitCode, expectedExit) << BrowserModeName(mode) << "\n"
                                             << result.output << "\n"
                                             << result.errors;
    return result.output;
}

std::string InstalledToolbarTest::Screenshot(const char* name) const {
    const char* dir = std::getenv("LUMEXO_SCREENSHOT_DIR");
    return ((dir && *dir) ? fs::path(dir) : fs::path(profile.path())) / name;
}

}  // namespace lumexo::test
