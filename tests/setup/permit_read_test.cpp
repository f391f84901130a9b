// The read-access tool as a real process.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/broker/broker_fixture.h"

extern char** environ;

namespace lumexo::test {
namespace {

int RunPermitRead(const std::string& commandLine) {
    std::string program = BinDirectory() + "/PermitRead.exe";
    char* argv[] = {program.data(), const_cast<char*>(commandLine.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return -100;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -200;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class PermitReadTest : public BrokerFixture {};

TEST_F(PermitReadTest, EveryoneMayReadAfterwardsAndNothingElseChanges) {
    struct {
        mode_t before;
        mode_t after;
    } kCases[] = {
        {0600, 0604}, {0700, 0704}, {0640, 0644}, {0604, 0604}, {0622, 0626}, {04750, 04754},
    };
    for (const auto& c : kCases) {
        std::string path = ProfilePath("file with spaces");
        WriteText(path, "x");
        ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
        EXPECT_EQ(RunPermitRead(path), 0);
        EXPECT_EQ(ModeOf(path), c.after) << std::oct << c.before;
        EXPECT_EQ(RunPermitRead(path), 0);  // twice: the same
        EXPECT_EQ(ModeOf(path), c.after) << std::oct << c.before;
    }
}

TEST_F(PermitReadTest, FailuresEndQuietlyWithZero) {
    std::string path = ProfilePath("plain");
    WriteText(path, "x");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // Quotation marks are part of the name, so the file is not found.
    EXPECT_EQ(RunPermitRead("\"" + path + "\""), 0);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(RunPermitRead(ProfilePath("missing")), 0);
    EXPECT_EQ(RunPermitRead(""), 0);
    EXPECT_EQ(RunPermitRead(std::string(300, 'a')), 0);
}

}  // namespace
}  // namespace lumexo::test
