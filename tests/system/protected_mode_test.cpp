#include "platform/system/protected_mode.h"

#include <gtest/gtest.h>

#include "platform/system/module.h"
#include "tests/system/system_test_util.h"

namespace lumexo {
namespace {

// Reaches the functions the way the product does: load "ieframe.dll", look them up by name.
class ProtectedModeTest : public test::SystemTest {
  protected:
    void SetUp() override {
        SystemTest::SetUp();
        m_module = LoadLibrary(u"ieframe.dll");
        ASSERT_NE(m_module, nullptr);
        m_isProtected = GetProcAddressAs<IEIsProtectedModeProcessFunction>(
            m_module, "IEIsProtectedModeProcess");
        m_writeableKey =
            GetProcAddressAs<IEGetWriteableHKCUFunction>(m_module, "IEGetWriteableHKCU");
        ASSERT_NE(m_isProtected, nullptr);
        ASSERT_NE(m_writeableKey, nullptr);
    }
    void TearDown() override {
        if (m_module) {
            EXPECT_TRUE(FreeLibrary(m_module));
        }
        SystemTest::TearDown();
    }

    HMODULE m_module = nullptr;
    IEIsProtectedModeProcessFunction m_isProtected = nullptr;
    IEGetWriteableHKCUFunction m_writeableKey = nullptr;
};

TEST_F(ProtectedModeTest, ProtectedModeIsLowIntegrity) {
    struct {
        IntegrityLevel level;
        bool expected;
    } kCases[] = {{IntegrityLevel::kMedium, false}, {IntegrityLevel::kLow, true}};
    for (const auto& c : kCases) {
        test::SetIntegrity(c.level);
        bool result = !c.expected;
        EXPECT_EQ(m_isProtected(&result), S_OK);
        EXPECT_EQ(result, c.expected) << IntegrityLevelName(c.level);
    }
    EXPECT_EQ(m_isProtected(nullptr), E_POINTER);
}

TEST_F(ProtectedModeTest, WriteableKeyIsTheLowRegistryForALowProcess) {
    test::SetIntegrity(IntegrityLevel::kLow);
    HKEY key = kNullHKey;
    ASSERT_EQ(m_writeableKey(&key), S_OK);
    ASSERT_NE(key, kNullHKey);
    EXPECT_EQ(RegKeyPath(key), u"HKEY_CURRENT_USER\\" + std::u16string(kLowRegistryPath));
    // The low process may write below it, and the value lands in the user's hive there.
    std::vector<std::uint8_t> bytes = RegStringBytes(u"written at low");
    EXPECT_EQ(RegSetValueEx(key, u"Probe", REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    ScopedHKey sub;
    EXPECT_EQ(RegCreateKeyEx(key, u"Orvane\\Settings", 0, KEY_ALL_ACCESS, sub.Receive()),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    ::unsetenv(kEnvIntegrity);
    ScopedHKey check;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kLowRegistryPath, KEY_QUERY_VALUE, check.Receive()),
              ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(check.Get(), u"Probe", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, bytes.size());
}

TEST_F(ProtectedModeTest, WriteableKeyFailsOutsideProtectedMode) {
    HKEY key = HKEY_CURRENT_USER;
    HRESULT result = m_writeableKey(&key);
    EXPECT_TRUE(FAILED(result));
    EXPECT_NE(result, E_ACCESSDENIED);
    EXPECT_EQ(key, HKEY_CURRENT_USER) << "left unchanged on failure";
    EXPECT_EQ(m_writeableKey(nullptr), E_POINTER);
}

}  // namespace
}  // namespace lumexo
