#include "platform/base/process_environment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>

#include "tests/support/temp_profile.h"

namespace lumexo {
namespace {

TEST(ProcessEnvironmentTest, ProfileFolderIsCreatedPrivate) {
    test::TempProfile profile;
    std::string nested = profile.path() + "/a/b/";
    ::setenv(kEnvHome, nested.c_str(), 1);
    EXPECT_EQ(ProfileDirectory(), profile.path() + "/a/b");
    struct stat st;
    ASSERT_EQ(::stat((profile.path() + "/a/b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ProcessEnvironmentTest, IntegrityLevelFromEnvironment) {
    struct {
        const char* value;  // null: unset
        IntegrityLevel expected;
    } kCases[] = {
        {nullptr, IntegrityLevel::kMedium}, {"medium", IntegrityLevel::kMedium},
        {"", IntegrityLevel::kMedium},      {"low", IntegrityLevel::kLow},
        {"LOW", IntegrityLevel::kLow},      {"high", IntegrityLevel::kLow},
    };
    for (const auto& c : kCases) {
        if (c.value)
            ::setenv(kEnvIntegrity, c.value, 1);
        else
            ::unsetenv(kEnvIntegrity);
        EXPECT_EQ(CurrentIntegrityLevel(), c.expected) << (c.value ? c.value : "(unset)");
    }
    ::unsetenv(kEnvIntegrity);
}

}  // namespace
}  // namespace lumexo
