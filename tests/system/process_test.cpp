#include "platform/system/process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/base/text.h"
#include "platform/system/create_process.h"
#include "platform/system/last_error.h"
#include "platform/system/thread_id.h"
#include "tests/system/system_test_util.h"

namespace lumexo {
namespace {

using test::SystemTest;

class ProcessTest : public SystemTest {};

// The state letter of /proc/<pid>/stat ('Z' for a zombie); 0 once the process is gone.
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

TEST_F(ProcessTest, ExitCodesReadAsOnTheOriginalPlatform) {
    struct {
        const char* commandLine;
        DWORD expected;
    } kCases[] = {
        {"exit=0", 0},
        {"exit=1", 1},
        {"exit=42", 42},
        {"exit=254", 254},
        {"exit=255", 0xFFFFFFFFu},
        {"exit=-1", 0xFFFFFFFFu},
        {"signal=9", ExitCodeForSignal(SIGKILL)},
        {"signal=15", ExitCodeForSignal(SIGTERM)},
    };
    for (const auto& c : kCases) {
        Process process;
        ASSERT_TRUE(CreateProcess(U16(test::ChildProgram()), U16(c.commandLine), &process))
            << c.commandLine << " error " << GetLastError();
        EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0) << c.commandLine;
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeProcess(process, &code)) << c.commandLine;
        EXPECT_EQ(code, c.expected) << c.commandLine;
        // The code stays readable after the wait.
        ASSERT_TRUE(GetExitCodeProcess(process, &code)) << c.commandLine;
        EXPECT_EQ(code, c.expected) << c.commandLine;
    }
}

TEST_F(ProcessTest, StillActiveUntilTheWaitSeesTheEnd) {
    Process process;
    ASSERT_TRUE(CreateProcess(U16(test::ChildProgram()), u"sleep=300 exit=7", &process));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(process, 20), WAIT_TIMEOUT);
    // The descriptor is what an event loop would watch.
    pollfd fd{process.WaitFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 10000), 1);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 7u);
}

TEST_F(ProcessTest, TerminateEndsARunningChildAndIsHarmlessAfterItsEnd) {
    Process process;
    ASSERT_TRUE(CreateProcess(U16(test::ChildProgram()), u"sleep=60000", &process));
    ASSERT_TRUE(TerminateProcess(process));
    ASSERT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, ExitCodeForSignal(SIGKILL));
    EXPECT_TRUE(TerminateProcess(process)) << "already ended";
    ASSERT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, ExitCodeForSignal(SIGKILL)) << "the code stays";

    Process empty;
    EXPECT_FALSE(TerminateProcess(empty));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ProcessTest, CommandLineReachesTheChildWhole) {
    struct {
        const char* text;
        const char* argc;
    } kCases[] = {
        {"-regsavestring \"Software\\Orvane\" \"a b\" \"c\"", "2"},
        {"  spaces  around  ", "2"},
        {"", "1"},
    };
    for (const auto& c : kCases) {
        Process process;
        ASSERT_TRUE(CreateProcess(U16(test::ChildProgram()), U16(c.text), &process)) << c.text;
        ASSERT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
        auto report = test::ReadReport(ReportPath());
        EXPECT_EQ(report["commandline"], c.text);
        EXPECT_EQ(report["argc"], c.argc) << c.text;
        EXPECT_EQ(report["integrity"], "medium") << c.text;
    }
}

TEST_F(ProcessTest, StartFailuresNameTheReason) {
    std::string notExecutable = m_profile.path() + "/data.txt";
    test::WriteTestFile(notExecutable, "text", 0644);
    std::string notAProgram = m_profile.path() + "/garbage.exe";
    test::WriteTestFile(notAProgram, "\x01\x02 not a program", 0755);
    struct {
        std::string program;
        DWORD error;
    } kCases[] = {
        {m_profile.path() + "/missing", ERROR_FILE_NOT_FOUND},
        {m_profile.path() + "/nofolder/missing", ERROR_PATH_NOT_FOUND},
        {m_profile.path(), ERROR_ACCESS_DENIED},
        {notExecutable, ERROR_ACCESS_DENIED},
        {notAProgram, ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : kCases) {
        Process process;
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CreateProcess(U16(c.program), u"", &process)) << c.program;
        EXPECT_EQ(GetLastError(), c.error) << c.program;
        EXPECT_FALSE(process) << c.program;
    }
    Process empty;
    EXPECT_EQ(WaitForSingleObject(empty, 0), WAIT_FAILED);
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(empty, &code));
}

TEST_F(ProcessTest, ClosingWithoutWaitingLeavesNoZombie) {
    struct {
        const char* name;
        const char* commandLine;
    } kCases[] = {
        {"closed while running", "sleep=200"},
        {"closed after it ended", "exit=3"},
    };
    for (const auto& c : kCases) {
        Process process;
        ASSERT_TRUE(CreateProcess(U16(test::ChildProgram()), U16(c.commandLine), &process));
        const pid_t pid = process.pid();
        // A descriptor of our own, to learn when the child has ended without collecting it.
        ScopedFd watch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        ASSERT_TRUE(watch) << c.name;
        if (std::string_view(c.commandLine) == "exit=3") {
            pollfd fd{watch.Get(), POLLIN, 0};
            ASSERT_EQ(::poll(&fd, 1, 10000), 1) << c.name;
        }
        process.Close();
        EXPECT_FALSE(process) << c.name;
        pollfd fd{watch.Get(), POLLIN, 0};
        ASSERT_EQ(::poll(&fd, 1, 10000), 1) << c.name;
        // The reaper collects it promptly once it has ended; allow a generous bound.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (ProcessState(pid) != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(ProcessState(pid), 0) << c.name << ": the child is still there (a zombie)";
    }
}

TEST_F(ProcessTest, MovingAHandleKeepsTheProcess) {
    Process first;
    ASSERT_TRUE(CreateProcess(U16(test::ChildProgram()), u"exit=5", &first));
    Process second = std::move(first);
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(WaitForSingleObject(second, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(second, &code));
    EXPECT_EQ(code, 5u);
}

TEST(ThreadIdTest, EachThreadHasItsOwnId) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    EXPECT_EQ(mine, static_cast<DWORD>(::getpid())) << "the main thread's id is the process id";
    DWORD other = mine;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, mine);
}

}  // namespace
}  // namespace lumexo
