/*
 * Checks the temporary folder for each integrity level, the resolving of paths to their canonical
 * form and the list of folders a low process may write to. The expected paths are built from the
 * test's own profile, and the level or home folder is changed through the environment before the
 * call under test.
 */
#include "platform/system/temp_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/system/last_error.h"
#include "platform/system/write_access.h"
#include "tests/system/system_test_util.h"

namespace lumexo {
namespace {

using test::SystemTest;

class TempPathTest : public SystemTest {};

TEST_F(TempPathTest, FolderPerIntegrityLevelIsPrivateAndEndsInSlash) {
    struct {
        IntegrityLevel level;
        const char* suffix;
    } kCases[] = {
        {IntegrityLevel::kMedium, "/Temp/"},
        {IntegrityLevel::kLow, "/Temp/Low/"},
    };
    for (const auto& c : kCases) {
        test::SetIntegrity(c.level);
        // The call also creates the folder, which the stat below depends on.
        std::string folder = U8(GetTempPath());
        EXPECT_EQ(folder, m_profile.path() + c.suffix) << c.suffix;
        struct stat st;
        ASSERT_EQ(::stat(folder.c_str(), &st), 0) << c.suffix;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.suffix;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << c.suffix;
    }
}

TEST_F(TempPathTest, FailsWhenTheProfileCannotBeCreated) {
    std::string blocker = m_profile.path() + "/file";
    // A regular file stands where a parent folder would be needed, so the profile below it cannot
    // be created. The result is then an empty path with an error set.
    test::WriteTestFile(blocker, "not a folder");
    ::setenv(kEnvHome, (blocker + "/profile").c_str(), 1);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetTempPath(), u"");
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    ::setenv(kEnvHome, m_profile.path().c_str(), 1);
}

TEST_F(TempPathTest, LongPathNameIsCanonicalAndKeepsTheTrailingSlash) {
    std::string base = m_profile.path();
    ASSERT_EQ(::mkdir((base + "/real").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((base + "/real").c_str(), (base + "/link").c_str()), 0);
    test::WriteTestFile(base + "/real/file.txt", "x");
    // The profile may itself lie behind a symbolic link, so expected results start from its
    // resolved path. With a null buffer realpath allocates the result, which has to be freed.
    char* canonicalBase = ::realpath(base.c_str(), nullptr);
    ASSERT_NE(canonicalBase, nullptr);
    std::string canonical = canonicalBase;
    std::free(canonicalBase);

    // Links are followed before ".." is applied: "/link/../real/" goes to "/real", up to the base
    // and down again, and keeps its final slash. "/link" has none and gets none.
    struct {
        std::string path;
        std::string expected;  // empty: fails
        DWORD error;
    } kCases[] = {
        {base + "/link/./file.txt", canonical + "/real/file.txt", ERROR_SUCCESS},
        {base + "/link/../real/", canonical + "/real/", ERROR_SUCCESS},
        {base + "/link", canonical + "/real", ERROR_SUCCESS},
        {base + "/real/missing.txt", "", ERROR_FILE_NOT_FOUND},
        {base + "/nofolder/missing.txt", "", ERROR_PATH_NOT_FOUND},
        {"", "", ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : kCases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(U8(GetLongPathName(U16(c.path))), c.expected) << c.path;
        // The last error is compared only for failures, which are the cases with an empty expected
        // path.
        if (c.expected.empty()) {
            EXPECT_EQ(GetLastError(), c.error) << c.path;
        }
    }
}

// The order is part of the check, and these paths have no final slash, unlike the result of
// GetTempPath.
TEST_F(TempPathTest, LowFoldersAreTheLowTempFolderAndLocalLow) {
    std::vector<std::string> folders = LowIntegrityWritableFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], m_profile.path() + "/Temp/Low");
    EXPECT_EQ(folders[1], m_profile.path() + "/LocalLow");
}

}  // namespace
}  // namespace lumexo
