#include "platform/system/file_operations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>

#include "platform/base/text.h"
#include "platform/system/file_permissions.h"
#include "platform/system/last_error.h"
#include "platform/system/temp_path.h"
#include "tests/system/system_test_util.h"

namespace lumexo {
namespace {

// A profile with a medium folder "<profile>/work" and the low folders created.
class FileOperationsTest : public test::SystemTest {
  protected:
    void SetUp() override {
        SystemTest::SetUp();
        m_work = m_profile.path() + "/work";
        ASSERT_EQ(::mkdir(m_work.c_str(), 0700), 0);
        test::SetIntegrity(IntegrityLevel::kLow);
        m_low = U8(GetTempPath());  // ".../Temp/Low/"
        ::unsetenv(kEnvIntegrity);
        ASSERT_FALSE(m_low.empty());
        m_localLow = m_profile.path() + "/LocalLow";
        ASSERT_EQ(::mkdir(m_localLow.c_str(), 0700), 0);
    }

    std::string m_work;
    std::string m_low;
    std::string m_localLow;
};

TEST_F(FileOperationsTest, MoveRefusesAnExistingTargetAndKeepsBoth) {
    test::WriteTestFile(m_work + "/a", "alpha");
    test::WriteTestFile(m_work + "/b", "beta");
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(MoveFile(U16(m_work + "/a"), U16(m_work + "/b")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(test::ReadTestFile(m_work + "/a"), "alpha");
    EXPECT_EQ(test::ReadTestFile(m_work + "/b"), "beta");

    EXPECT_TRUE(MoveFile(U16(m_work + "/a"), U16(m_work + "/c")));
    EXPECT_FALSE(FileExists(U16(m_work + "/a")));
    EXPECT_EQ(test::ReadTestFile(m_work + "/c"), "alpha");

    // Folders move too.
    ASSERT_TRUE(CreateDirectory(U16(m_work + "/dir")));
    EXPECT_TRUE(MoveFile(U16(m_work + "/dir"), U16(m_work + "/dir2")));
    EXPECT_TRUE(FileExists(U16(m_work + "/dir2")));
}

TEST_F(FileOperationsTest, CopyHonoursFailIfExistsAndKeepsPermissions) {
    test::WriteTestFile(m_work + "/src", "new content", 0751);
    test::WriteTestFile(m_work + "/old", "old content that is longer");

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(CopyFile(U16(m_work + "/src"), U16(m_work + "/old"), IfTargetExists::kFail));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(test::ReadTestFile(m_work + "/old"), "old content that is longer");

    EXPECT_TRUE(CopyFile(U16(m_work + "/src"), U16(m_work + "/old"), IfTargetExists::kOverwrite));
    EXPECT_EQ(test::ReadTestFile(m_work + "/old"), "new content");

    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_TRUE(CopyFile(U16(m_work + "/src"), U16(m_work + "/fresh"), IfTargetExists::kFail));
    EXPECT_EQ(test::ReadTestFile(m_work + "/fresh"), "new content");
    EXPECT_EQ(test::PermissionBits(m_work + "/fresh"), 0751u & ~static_cast<unsigned>(mask))
        << "permission bits of the new copy";

    // A file copied onto itself stays intact.
    EXPECT_FALSE(CopyFile(U16(m_work + "/src"), U16(m_work + "/src"), IfTargetExists::kOverwrite));
    EXPECT_EQ(test::ReadTestFile(m_work + "/src"), "new content");
}

TEST_F(FileOperationsTest, ErrorsUseTheOriginalNumbers) {
    test::WriteTestFile(m_work + "/file", "x");
    ASSERT_TRUE(CreateDirectory(U16(m_work + "/full")));
    test::WriteTestFile(m_work + "/full/inner", "x");
    const std::string missingFolder = m_work + "/nofolder/x";

    struct {
        const char* name;
        std::function<bool()> call;
        DWORD error;
    } kCases[] = {
        {"move missing source", [&] { return MoveFile(U16(m_work + "/none"), U16(m_work + "/t")); },
         ERROR_FILE_NOT_FOUND},
        {"move into missing folder",
         [&] { return MoveFile(U16(m_work + "/file"), U16(missingFolder)); }, ERROR_PATH_NOT_FOUND},
        {"copy missing source",
         [&] { return CopyFile(U16(m_work + "/none"), U16(m_work + "/t"), IfTargetExists::kFail); },
         ERROR_FILE_NOT_FOUND},
        {"copy a folder",
         [&] { return CopyFile(U16(m_work + "/full"), U16(m_work + "/t"), IfTargetExists::kFail); },
         ERROR_ACCESS_DENIED},
        {"delete missing", [&] { return DeleteFile(U16(m_work + "/none")); }, ERROR_FILE_NOT_FOUND},
        {"delete in missing folder", [&] { return DeleteFile(U16(missingFolder)); },
         ERROR_PATH_NOT_FOUND},
        {"delete a folder", [&] { return DeleteFile(U16(m_work + "/full")); }, ERROR_ACCESS_DENIED},
        {"create existing folder", [&] { return CreateDirectory(U16(m_work + "/full")); },
         ERROR_ALREADY_EXISTS},
        {"create over a file", [&] { return CreateDirectory(U16(m_work + "/file")); },
         ERROR_ALREADY_EXISTS},
        {"create in missing folder", [&] { return CreateDirectory(U16(missingFolder)); },
         ERROR_PATH_NOT_FOUND},
        {"remove non-empty folder", [&] { return RemoveDirectory(U16(m_work + "/full")); },
         ERROR_DIR_NOT_EMPTY},
        {"remove a file", [&] { return RemoveDirectory(U16(m_work + "/file")); }, ERROR_DIRECTORY},
        {"remove missing", [&] { return RemoveDirectory(U16(m_work + "/none")); },
         ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : kCases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_TRUE(FileExists(U16(m_work + "/full/inner")));
    EXPECT_TRUE(DeleteFile(U16(m_work + "/full/inner")));
    EXPECT_TRUE(RemoveDirectory(U16(m_work + "/full")));
    EXPECT_FALSE(FileExists(U16(m_work + "/full")));
    EXPECT_FALSE(FileExists(u""));
}

TEST_F(FileOperationsTest, LowIntegrityWritesOnlyInsideItsFolders) {
    test::WriteTestFile(m_work + "/medium.txt", "medium");
    test::WriteTestFile(m_low + "source.txt", "low");
    ASSERT_EQ(::mkdir((m_low + "sub").c_str(), 0700), 0);
    // A link inside the low folder that leads out of it.
    ASSERT_EQ(::symlink(m_work.c_str(), (m_low + "escape").c_str()), 0);
    ASSERT_EQ(::symlink((m_work + "/medium.txt").c_str(), (m_low + "medium-link").c_str()), 0);
    test::SetIntegrity(IntegrityLevel::kLow);

    struct {
        const char* name;
        std::function<bool()> call;
        bool allowed;
    } kCases[] = {
        {"copy into low temp",
         [&] {
             return CopyFile(U16(m_work + "/medium.txt"), U16(m_low + "copy.txt"),
                             IfTargetExists::kFail);
         },
         true},
        {"copy into a subfolder of low temp",
         [&] {
             return CopyFile(U16(m_low + "source.txt"), U16(m_low + "sub/copy.txt"),
                             IfTargetExists::kFail);
         },
         true},
        {"create a folder in LocalLow", [&] { return CreateDirectory(U16(m_localLow + "/new")); },
         true},
        {"move within low folders",
         [&] { return MoveFile(U16(m_low + "sub/copy.txt"), U16(m_localLow + "/moved.txt")); },
         true},
        {"copy to the medium folder",
         [&] {
             return CopyFile(U16(m_low + "source.txt"), U16(m_work + "/x.txt"),
                             IfTargetExists::kFail);
         },
         false},
        {"copy through a link leading out",
         [&] {
             return CopyFile(U16(m_low + "source.txt"), U16(m_low + "escape/x.txt"),
                             IfTargetExists::kFail);
         },
         false},
        {"overwrite through a link to a medium file",
         [&] {
             return CopyFile(U16(m_low + "source.txt"), U16(m_low + "medium-link"),
                             IfTargetExists::kOverwrite);
         },
         false},
        {"move a medium file in",
         [&] { return MoveFile(U16(m_work + "/medium.txt"), U16(m_low + "stolen.txt")); }, false},
        {"delete a medium file", [&] { return DeleteFile(U16(m_work + "/medium.txt")); }, false},
        {"create a folder in the profile",
         [&] { return CreateDirectory(U16(m_profile.path() + "/new")); }, false},
        {"remove the low temp folder itself",
         [&] { return RemoveDirectory(U16(m_profile.path() + "/Temp/Low")); }, false},
        {"parent path tricks", [&] { return CreateDirectory(U16(m_low + "sub/../../escaped")); },
         false},
        {"grant read outside", [&] { return GrantEveryoneRead(U16(m_work + "/medium.txt")); },
         false},
    };
    for (const auto& c : kCases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.call(), c.allowed) << c.name;
        if (!c.allowed) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.name;
        }
    }
    EXPECT_EQ(test::ReadTestFile(m_work + "/medium.txt"), "medium");
    EXPECT_FALSE(FileExists(U16(m_work + "/x.txt")));
    EXPECT_FALSE(FileExists(U16(m_profile.path() + "/Temp/escaped")));
    EXPECT_EQ(test::ReadTestFile(m_localLow + "/moved.txt"), "low");

    // A link to a medium file is the low process's own entry: removing it is allowed, and
    // leaves the file it points at.
    EXPECT_TRUE(DeleteFile(U16(m_low + "medium-link")));
    EXPECT_EQ(test::ReadTestFile(m_work + "/medium.txt"), "medium");
}

TEST_F(FileOperationsTest, GrantEveryoneReadAddsOnlyTheOthersReadBit) {
    struct {
        unsigned before;
        unsigned after;
    } kCases[] = {
        {0600, 0604}, {0700, 0704}, {0640, 0644}, {0755, 0755}, {04710, 04714}, {0000, 0004},
    };
    ::umask(0);
    for (const auto& c : kCases) {
        std::string path = m_work + "/file" + std::to_string(c.before);
        test::WriteTestFile(path, "x", c.before);
        EXPECT_TRUE(GrantEveryoneRead(U16(path))) << std::oct << c.before;
        EXPECT_EQ(test::PermissionBits(path), c.after) << std::oct << c.before;
        EXPECT_TRUE(GrantEveryoneRead(U16(path))) << "again " << std::oct << c.before;
        EXPECT_EQ(test::PermissionBits(path), c.after) << "again " << std::oct << c.before;
    }
    // A folder gets the read bit without the search bit.
    ASSERT_EQ(::mkdir((m_work + "/dir").c_str(), 0700), 0);
    EXPECT_TRUE(GrantEveryoneRead(U16(m_work + "/dir")));
    EXPECT_EQ(test::PermissionBits(m_work + "/dir"), 0704u);

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GrantEveryoneRead(U16(m_work + "/missing")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A name in quotation marks is another name, which does not exist.
    EXPECT_FALSE(GrantEveryoneRead(U16("\"" + m_work + "/file600\"")));
}

}  // namespace
}  // namespace lumexo
