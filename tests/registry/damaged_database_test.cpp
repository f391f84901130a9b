/*
 * Checks what callers see when the database file cannot be used: it holds other data, a folder
 * stands in its place, its permissions forbid reading, or its profile folder cannot be made. Each
 * test first brings the profile into that state, then runs the common set of operations and looks
 * for the offending path in RegistryDiagnostic(). Where the registry may already have the file
 * open, or the profile path changes, RegistryReset() has to come before the operations so that
 * they meet the new state.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/process_environment.h"
#include "platform/registry/registry.h"
#include "tests/registry/registry_test_util.h"

namespace lumexo::test {
namespace {

using DamagedDatabaseTest = RegistryTest;

// Every kind of operation, run against whatever database the profile holds; each must give
// `expected` (none may crash or succeed).
void ExpectEveryOperationFails(LSTATUS expected, const char* label) {
    // The calls use HKEY_CURRENT_USER directly, since a damaged database gives no opened key to
    // work with. They are EXPECTs, so one wrong answer does not keep the rest from running.
    HKEY key = kNullHKey;
    DWORD size = 0;
    std::u16string name;
    std::vector<std::uint8_t> data = RegDwordBytes(1);
    Event event;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\X", 0, KEY_ALL_ACCESS, &key), expected)
        << label;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", KEY_READ, &key), expected) << label;
    EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, u"V", REG_DWORD, data.data(), 4), expected) << label;
    EXPECT_EQ(RegQueryValueEx(HKEY_CURRENT_USER, u"V", nullptr, nullptr, &size), expected) << label;
    EXPECT_EQ(RegDeleteValue(HKEY_CURRENT_USER, u"V"), expected) << label;
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, u"Software"), expected) << label;
    EXPECT_EQ(RegEnumKeyEx(HKEY_CURRENT_USER, 0, &name), expected) << label;
    EXPECT_EQ(RegEnumValue(HKEY_CURRENT_USER, 0, &name, nullptr, nullptr, nullptr), expected)
        << label;
    EXPECT_EQ(
        RegNotifyChangeKeyValue(HKEY_CURRENT_USER, true, REG_NOTIFY_CHANGE_NAME, &event, true),
        expected)
        << label;
}

TEST_F(DamagedDatabaseTest, AFileThatIsNotADatabaseIsReportedAndAFixedFileWorksAgain) {
    const std::string path = m_profile.path() + "/registry.db";
    {
        // The block closes the stream, and so flushes it, before the registry looks at the file.
        // 200 lines of 45 bytes make 9000 bytes of text.
        std::ofstream garbage(path, std::ios::binary);
        for (int i = 0; i < 200; ++i)
            garbage << "this is a text file, not a registry database\n";
    }
    ExpectEveryOperationFails(ERROR_BADDB, "text file");
    std::string diagnostic = RegistryDiagnostic();
    EXPECT_NE(diagnostic.find(path), std::string::npos) << diagnostic;
    EXPECT_NE(diagnostic.find("not a database"), std::string::npos) << diagnostic;

    // Fixing the file needs no restart.
    ASSERT_TRUE(std::filesystem::remove(path));
    // There is no RegistryReset() between the removal and this call: the earlier failure must not
    // be remembered, and a new database must be created in place of the removed file.
    ScopedHKey key;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\X", 0, KEY_ALL_ACCESS, key.Receive()),
              ERROR_SUCCESS);
    // An ordinary failure on a working database, so the diagnostic left by the text file must be
    // gone by now.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Missing", KEY_READ, key.Receive()),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryDiagnostic(), "") << "a failure that is not the database's says nothing";
}

TEST_F(DamagedDatabaseTest, ADatabaseThatCannotBeOpenedIsReported) {
    const std::string path = m_profile.path() + "/registry.db";
    // True only if the folder was newly made, which also shows that the fixture had not yet put
    // anything at this path.
    ASSERT_TRUE(std::filesystem::create_directory(path));
    ExpectEveryOperationFails(ERROR_CANTOPEN, "a folder in the file's place");
    std::string diagnostic = RegistryDiagnostic();
    EXPECT_NE(diagnostic.find(path), std::string::npos) << diagnostic;
    EXPECT_NE(diagnostic.find("cannot be opened"), std::string::npos) << diagnostic;
}

TEST_F(DamagedDatabaseTest, AnUnreadableFileIsReported) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the super-user";
    { ScopedHKey key(Create(u"Software\\X")); }
    // Permissions are checked when a file is opened, so a database still open from the line above
    // would go on working after the chmod. The handle is closed by its block first.
    RegistryReset();
    const std::string path = m_profile.path() + "/registry.db";
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    ExpectEveryOperationFails(ERROR_CANTOPEN, "mode 000");
    EXPECT_NE(RegistryDiagnostic().find(path), std::string::npos) << RegistryDiagnostic();
    // Gives the owner access again before the fixture's teardown runs.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
}

TEST_F(DamagedDatabaseTest, AProfileFolderThatCannotBeCreatedIsReported) {
    const std::string blocker = m_profile.path() + "/plain-file";
    // The temporary stream is closed at the end of the statement, leaving a plain file. No folder
    // can be made below a file, not even by the super-user, so this test needs no skip.
    std::ofstream(blocker) << "x";
    const std::string home = blocker + "/profile";
    ::setenv(kEnvHome, home.c_str(), 1);
    // Comes after the new home is set, so that the next operation works out the path afresh.
    RegistryReset();
    ExpectEveryOperationFails(ERROR_CANTOPEN, "profile below a file");
    EXPECT_NE(RegistryDiagnostic().find(home), std::string::npos) << RegistryDiagnostic();
}

}  // namespace
}  // namespace lumexo::test
