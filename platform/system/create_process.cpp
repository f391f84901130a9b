#include "platform/system/create_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/base/process_environment.h"
#include "platform/base/text.h"
#include "platform/system/elevation_policy.h"
#include "platform/system/last_error.h"
#include "platform/system/posix_path.h"

extern char** environ;

namespace lumexo {
namespace {

bool Fail(DWORD error) {
    SetLastError(error);
    return false;
}

// This process's environment with the integrity variable set to `level`.
std::vector<std::string> ChildEnvironment(IntegrityLevel level) {
    const std::string prefix = std::string(kEnvIntegrity) + "=";
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0)
            environment.emplace_back(*entry);
    }
    environment.push_back(prefix + IntegrityLevelName(level));
    return environment;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

class SpawnSetup {
  public:
    SpawnSetup() {
        m_attrOk = ::posix_spawnattr_init(&m_attr) == 0;
        m_actionsOk = ::posix_spawn_file_actions_init(&m_actions) == 0;
    }
    ~SpawnSetup() {
        if (m_attrOk)
            ::posix_spawnattr_destroy(&m_attr);
        if (m_actionsOk)
            ::posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child starts with no blocked signals and every signal at its default action, whatever
    // this process (or the calling thread) has set up.
    int Prepare(const std::string& directory) {
        if (!m_attrOk || !m_actionsOk)
            return ENOMEM;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        int result = ::posix_spawnattr_setsigmask(&m_attr, &none);
        if (result == 0)
            result = ::posix_spawnattr_setsigdefault(&m_attr, &all);
        if (result == 0)
            result =
                ::posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        if (result == 0 && !directory.empty())
            result = ::posix_spawn_file_actions_addchdir_np(&m_actions, directory.c_str());
        return result;
    }

    const posix_spawnattr_t* attr() const { return &m_attr; }
    const posix_spawn_file_actions_t* actions() const { return &m_actions; }

  private:
    posix_spawnattr_t m_attr;
    posix_spawn_file_actions_t m_actions;
    bool m_attrOk = false;
    bool m_actionsOk = false;
};

}  // namespace

bool IsProgramFile(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool StartProgram(const std::string& program,
                  const std::vector<std::string>& arguments,
                  const std::string& directory,
                  Process* process) {
    if (program.empty())
        return Fail(ERROR_FILE_NOT_FOUND);
    std::error_code error;
    std::string absoluteProgram = std::filesystem::absolute(program, error).lexically_normal();
    if (error)
        return Fail(ERROR_PATH_NOT_FOUND);
    struct stat st;
    if (::stat(absoluteProgram.c_str(), &st) != 0)
        return Fail(errno == ENOENT || errno == ENOTDIR ? MissingPathError(absoluteProgram)
                                                        : ErrorFromErrno(errno));
    if (!S_ISREG(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (!directory.empty() && (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return Fail(ERROR_DIRECTORY);

    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(absoluteProgram);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environment = ChildEnvironment(ChildIntegrityLevel(absoluteProgram));
    std::vector<char*> argvPointers = PointersTo(argv);
    std::vector<char*> environmentPointers = PointersTo(environment);

    SpawnSetup setup;
    if (int result = setup.Prepare(directory); result != 0)
        return Fail(ErrorFromErrno(result));
    pid_t pid = -1;
    int result = ::posix_spawn(&pid, absoluteProgram.c_str(), setup.actions(), setup.attr(),
                               argvPointers.data(), environmentPointers.data());
    if (result != 0)
        return Fail(ErrorFromErrno(result));

    // The child cannot be collected by anyone else before this, so the pid still names it.
    // Called through syscall(): this C library's <sys/pidfd.h> lacks C linkage for C++.
    ScopedFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd) {
        // Without a pidfd (a kernel before 5.3) the handle could not be waited on in an event
        // loop; the child is stopped and collected rather than left behind untracked.
        int openError = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return Fail(openError == ENOSYS ? ERROR_NOT_SUPPORTED : ErrorFromErrno(openError));
    }
    *process = Process(pid, std::move(pidfd));
    return true;
}

bool CreateProcess(std::u16string_view program,
                   std::u16string_view commandLineText,
                   Process* process) {
    if (!process)
        return Fail(ERROR_INVALID_PARAMETER);
    std::vector<std::string> arguments;
    if (!commandLineText.empty())
        arguments.push_back(Utf16ToUtf8(commandLineText));
    return StartProgram(Utf16ToUtf8(program), arguments, std::string(), process);
}

}  // namespace lumexo
