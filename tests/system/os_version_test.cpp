#include "platform/system/os_version.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include "platform/base/process_environment.h"

namespace lumexo {
namespace {

TEST(OsVersionTest, ParsesTheEnvironmentText) {
    const OsVersionInfo kDefault{6, 0, VER_PLATFORM_WIN32_NT};
    struct {
        const char* text;  // null: unset
        OsVersionInfo expected;
    } kCases[] = {
        {nullptr, kDefault},
        {"", kDefault},
        {"6.0", {6, 0, VER_PLATFORM_WIN32_NT}},
        {"6.1", {6, 1, VER_PLATFORM_WIN32_NT}},
        {"5.1", {5, 1, VER_PLATFORM_WIN32_NT}},
        {"5.0", {5, 0, VER_PLATFORM_WIN32_NT}},
        {"10.0", {10, 0, VER_PLATFORM_WIN32_NT}},
        {"9x:4.10", {4, 10, VER_PLATFORM_WIN32_WINDOWS}},
        {"9X:4.90", {4, 90, VER_PLATFORM_WIN32_WINDOWS}},
        // Malformed texts give the default.
        {"6", kDefault},
        {"6.", kDefault},
        {".1", kDefault},
        {"6.0.6000", kDefault},
        {" 5.1", kDefault},
        {"5.1 ", kDefault},
        {"-5.1", kDefault},
        {"nt:5.1", kDefault},
        {"9x:", kDefault},
        {"9x4.10", kDefault},
        {"123456.0", kDefault},
        {"five.one", kDefault},
    };
    for (const auto& c : kCases) {
        if (c.text)
            ::setenv(kEnvOsVersion, c.text, 1);
        else
            ::unsetenv(kEnvOsVersion);
        OsVersionInfo info{99, 99, 99};
        ASSERT_TRUE(GetVersionEx(&info));
        const char* name = c.text ? c.text : "(unset)";
        EXPECT_EQ(info.majorVersion, c.expected.majorVersion) << name;
        EXPECT_EQ(info.minorVersion, c.expected.minorVersion) << name;
        EXPECT_EQ(info.platformId, c.expected.platformId) << name;
    }
    ::unsetenv(kEnvOsVersion);
}

TEST(OsVersionTest, OverrideWinsOverTheEnvironmentUntilCleared) {
    ::setenv(kEnvOsVersion, "5.1", 1);
    SetOsVersionOverride({4, 10, VER_PLATFORM_WIN32_WINDOWS});
    OsVersionInfo info;
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info, (OsVersionInfo{4, 10, VER_PLATFORM_WIN32_WINDOWS}));
    ClearOsVersionOverride();
    ASSERT_TRUE(GetVersionEx(&info));
    EXPECT_EQ(info, (OsVersionInfo{5, 1, VER_PLATFORM_WIN32_NT}));
    EXPECT_FALSE(GetVersionEx(nullptr));
    ::unsetenv(kEnvOsVersion);
}

}  // namespace
}  // namespace lumexo
