#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/temp_profile.h"

extern char** environ;

namespace lumexo::test {

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::string CapturePath(const char* what) {
    static std::atomic<int> counter{0};
    return (std::filesystem::temp_directory_path() /
            ("lumexo-reg-test-" + std::to_string(::getpid()) + "-" +
             std::to_string(counter.fetch_add(1)) + "." + what))
        .string();
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program,
                           const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment)
    : m_outPath(CapturePath("out")), m_errPath(CapturePath("err")) {
    std::vector<std::string> argumentStore;
    argumentStore.push_back(program);
    argumentStore.insert(argumentStore.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argumentStore)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentStore;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (!environment.contains(name))
            environmentStore.push_back(text);
    }
    for (const auto& [name, value] : environment) {
        if (!value.empty())
            environmentStore.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (std::string& entry : environmentStore)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return;
    m_pid = pid;
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_pidfd >= 0)
        ::close(m_pidfd);
    std::error_code ignored;
    std::filesystem::remove(m_outPath, ignored);
    std::filesystem::remove(m_errPath, ignored);
}

std::optional<int> ChildProcess::Wait(int timeoutMs) {
    if (m_pid <= 0 || m_reaped)
        return std::nullopt;
    if (m_pidfd >= 0) {
        pollfd fd{m_pidfd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&fd, 1, timeoutMs);
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            ::kill(m_pid, SIGKILL);
        }
    } else {
        // Without pidfd: check every few milliseconds until the deadline.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(m_pid, SIGKILL);
                break;
            }
            ::usleep(2000);
        }
        m_reaped = true;
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    int status = 0;
    pid_t reaped = 0;
    do {
        reaped = ::waitpid(m_pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    m_reaped = true;
    if (reaped != m_pid || !WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

void ChildProcess::Kill(int signal) {
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, signal);
}

std::string ChildProcess::Output() const {
    return ReadFile(m_outPath);
}

std::string ChildProcess::Errors() const {
    return ReadFile(m_errPath);
}

ProgramResult RunProgram(const std::string& programName,
                         const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment,
                         int timeoutMs) {
    ChildProcess child(BinDirectory() + "/" + programName, arguments, environment);
    ProgramResult result;
    std::optional<int> code = child.Wait(timeoutMs);
    result.exitCode = code.value_or(-1);
    result.output = child.Output();
    result.errors = child.Errors();
    return result;
}

ProgramResult RunProgramMeasuringMemory(const std::string& programName,
                                        const std::vector<std::string>& arguments,
                                        const std::map<std::string, std::string>& environment,
                                        int timeoutMs,
                                        long* peakKb) {
    static constexpr char kMarker[] = "\nlumexo-peak-kb=";
    std::vector<std::string> timed = {"-f", std::string(kMarker + 1) + "%M",
                                      BinDirectory() + "/" + programName};
    timed.insert(timed.end(), arguments.begin(), arguments.end());
    ChildProcess child("/usr/bin/time", timed, environment);
    ProgramResult result;
    std::optional<int> code = child.Wait(timeoutMs);
    result.exitCode = code.value_or(-1);
    result.output = child.Output();
    result.errors = child.Errors();
    *peakKb = 0;
    std::size_t marker = ("\n" + result.errors).rfind(kMarker);
    if (marker != std::string::npos) {
        *peakKb = std::atol(result.errors.c_str() + marker + sizeof kMarker - 2);
        result.errors.resize(marker);
    }
    return result;
}

}  // namespace lumexo::test
