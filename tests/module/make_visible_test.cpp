// The registration step that makes the toolbar visible: the browser program started as the
// local server of the browser's automation class shows the band and quits.
#include <gtest/gtest.h>

#include <filesystem>

#include "module/make_visible.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_profile.h"
#include "toolband/product/product_ids.h"

namespace lumexo::test {
namespace {

void RegisterBrowserLocalServer(const std::string& program) {
    ScopedHKey key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT,
                             u"CLSID\\" + CLSID_InternetExplorer.ToString() + u"\\LocalServer32",
                             REG_OPTION_NON_VOLATILE, KEY_WRITE, key.Receive()),
              ERROR_SUCCESS);
    auto bytes = RegStringBytes(U16(program));
    ASSERT_EQ(RegSetValueEx(key.Get(), u"", REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
}

TEST(MakeVisibleTest, TheRegisteredBrowserShowsTheBandByItsClsid) {
    TempProfile profile;
    // The module in a folder of its own, registered as setup registers it.
    std::string folder = profile.path() + "/Lumexo";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(BinDirectory() + "/Lumexo.dll", folder + "/Lumexo.dll");
    ProgramResult registration = RunProgram("lumexo-regsvr", {"/s", folder + "/Lumexo.dll"},
                                            {{"LUMEXO_HOME", profile.path()}});
    ASSERT_EQ(registration.exitCode, 0) << registration.errors;

    // No browser installed: the step fails, quietly.
    EXPECT_FALSE(MakeToolbarVisible(CLSID_IEHook));

    RegisterBrowserLocalServer(BinDirectory() + "/lumexo-browser");
    EXPECT_TRUE(MakeToolbarVisible(CLSID_IEHook));
    // A CLSID no registered toolbar has is not shown.
    EXPECT_FALSE(MakeToolbarVisible(CLSID_InternetExplorer));

    // A registered program that is no browser fails the step too.
    RegisterBrowserLocalServer("/bin/false");
    EXPECT_FALSE(MakeToolbarVisible(CLSID_IEHook));
}

}  // namespace
}  // namespace lumexo::test
