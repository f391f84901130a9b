// Unloading Lumexo.dll from a program that does not use the toolkit itself (as lumexo-regsvr
// and the installer do): the module goes, the user-interface library and the toolkit it brought
// in stay. Unloading them would take their process-wide state with them, and the allocations
// they made could no longer be told apart from leaks of the module.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/base/text.h"
#include "platform/system/module.h"
#include "tests/support/temp_profile.h"

namespace lumexo::test {
namespace {

bool IsLoaded(const std::string& name) {
    void* handle = ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

TEST(ModuleUnloadTest, TheModuleGoesAndTheToolkitStays) {
    TempProfile profile;
    const std::string module = BinDirectory() + "/Lumexo.dll";
    const char* const kToolkit[] = {"liblumexo_ui.so", "libQt6Core.so.6"};
    for (const char* library : kToolkit)
        ASSERT_FALSE(IsLoaded(library)) << library << " is not the test's own";

    HMODULE handle = LoadLibrary(U16(module));
    ASSERT_TRUE(handle) << ModuleLoadDiagnostic();
    for (const char* library : kToolkit)
        EXPECT_TRUE(IsLoaded(library)) << library << " comes with the module";
    ASSERT_TRUE(FreeLibrary(handle));

    EXPECT_FALSE(IsLoaded(module)) << "the module itself is unloaded";
    for (const char* library : kToolkit)
        EXPECT_TRUE(IsLoaded(library)) << library << " stays";
}

}  // namespace
}  // namespace lumexo::test
