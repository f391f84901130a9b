#include "platform/system/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/system/builtin_modules.h"
#include "platform/system/last_error.h"
#include "tests/system/system_test_util.h"

namespace lumexo {
namespace {

using MarkerFunction = int (*)();

int ReplacementAnswer() {
    return 77;
}

class ModuleTest : public test::SystemTest {
  protected:
    void TearDown() override {
        ResetBuiltinModules();
        SystemTest::TearDown();
    }
};

TEST_F(ModuleTest, FileModuleExportsItsOwnFunctionsOnly) {
    const std::string path = test::TestModulePath("SystemTestResources.dll");
    HMODULE module = LoadLibrary(U16(path));
    ASSERT_NE(module, nullptr) << ModuleLoadDiagnostic();
    auto marker = GetProcAddressAs<MarkerFunction>(module, "SystemTestResourcesMarker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker(), 215);

    // A function of a library the module depends on is not the module's export.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);

    EXPECT_EQ(U8(GetModuleFileName(module)), path);
    // The module that holds an address is the loaded module itself.
    EXPECT_EQ(GetModuleHandleFromAddress(reinterpret_cast<const void*>(marker)), module);

    // A second load is the same module with one more reference.
    HMODULE again = LoadLibrary(U16(path));
    EXPECT_EQ(again, module);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(marker(), 215) << "still loaded after dropping one of two references";
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, RelativePathGivesAnAbsoluteFileName) {
    const std::string folder = test::BinDirectory();
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    HMODULE module = LoadLibrary(u"./SystemTestPlain.dll");
    ASSERT_NE(module, nullptr) << ModuleLoadDiagnostic();
    std::string name = U8(GetModuleFileName(module));
    EXPECT_EQ(name.front(), '/') << name;
    EXPECT_TRUE(name.ends_with("/SystemTestPlain.dll")) << name;
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleTest, ExecutableIsTheNullModule) {
    std::string executable = U8(GetModuleFileName(nullptr));
    EXPECT_TRUE(executable.ends_with("/system_tests")) << executable;
    HMODULE self = GetModuleHandleFromAddress(reinterpret_cast<const void*>(&ReplacementAnswer));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(U8(GetModuleFileName(self)), executable);
}

TEST_F(ModuleTest, LoadFailuresNameTheReason) {
    std::string notAModule = m_profile.path() + "/text.dll";
    test::WriteTestFile(notAModule, "not a shared object");
    struct {
        const char* name;
        std::u16string path;
        DWORD error;
    } kCases[] = {
        {"missing file", U16(m_profile.path() + "/missing.dll"), ERROR_MOD_NOT_FOUND},
        {"not a module", U16(notAModule), ERROR_BAD_EXE_FORMAT},
        {"unknown built-in name", u"user32.dll", ERROR_MOD_NOT_FOUND},
        {"system library by bare name", u"libc.so.6", ERROR_MOD_NOT_FOUND},
        {"empty", u"", ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : kCases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadLibrary(c.path), nullptr) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_FALSE(ModuleLoadDiagnostic().empty());
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST_F(ModuleTest, BuiltinModulesAreFoundWithoutCaseAndCanBeReplaced) {
    HMODULE original = LoadLibrary(u"IEFRAME.DLL");
    ASSERT_NE(original, nullptr);
    EXPECT_TRUE(IsBuiltinModule(original));
    EXPECT_NE(GetProcAddress(original, "IEIsProtectedModeProcess"), nullptr);
    EXPECT_EQ(GetModuleFileName(original), u"ieframe.dll");

    RegisterBuiltinModule(
        {u"ieframe.dll", {{"IEIsProtectedModeProcess", ExportAddress(&ReplacementAnswer)}}});
    HMODULE replaced = LoadLibrary(u"ieframe.dll");
    ASSERT_NE(replaced, nullptr);
    EXPECT_NE(replaced, original);
    EXPECT_EQ(GetProcAddress(replaced, "IEIsProtectedModeProcess"),
              ExportAddress(&ReplacementAnswer));
    EXPECT_EQ(GetProcAddress(replaced, "IEGetWriteableHKCU"), nullptr);
    // A handle loaded before keeps the module it was given.
    EXPECT_NE(GetProcAddress(original, "IEGetWriteableHKCU"), nullptr);
    EXPECT_TRUE(FreeLibrary(replaced));
    EXPECT_TRUE(FreeLibrary(original));
    EXPECT_FALSE(IsBuiltinModule(original));

    EXPECT_TRUE(UnregisterBuiltinModule(u"ieframe.dll"));
    EXPECT_EQ(LoadLibrary(u"ieframe.dll"), nullptr);
    ResetBuiltinModules();
    HMODULE restored = LoadLibrary(u"ieframe.dll");
    ASSERT_NE(restored, nullptr);
    EXPECT_NE(GetProcAddress(restored, "IEGetWriteableHKCU"), nullptr);
    EXPECT_TRUE(FreeLibrary(restored));
}

}  // namespace
}  // namespace lumexo
