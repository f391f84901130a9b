#pragma once
// A started child process, owned: the handle that ShellExecuteEx and CreateProcess fill.
//
// The handle keeps a pidfd of the child, so the end of the process can be waited for in an
// event loop next to other descriptors (WaitFd()). Exit codes read the way the original
// platform reports them:
//   - STILL_ACTIVE (259) while the process runs;
//   - a normal exit with status 0 to 254 reads as that number, status 255 as 0xFFFFFFFF (-1),
//     the code a program of the original platform returns with exit(-1);
//   - death by signal N reads as 0xC0000000 | N, in the range of the original platform's
//     codes for abnormal termination, so it never equals a normal exit code.
// Closing the handle (destruction) never waits and never leaves a zombie: a child that still
// runs is handed to a process-wide reaper thread that collects it when it ends.
//
// A Process is used by one thread at a time.

#include <sys/types.h>
#include <optional>

#include "platform/base/win_types.h"
#include "platform/system/scoped_fd.h"

namespace lumexo {

inline constexpr DWORD STILL_ACTIVE = 259;

// The exit code of a child ended by signal `signalNumber`.
constexpr DWORD ExitCodeForSignal(int signalNumber) {
    return 0xC0000000u | static_cast<DWORD>(signalNumber);
}

class Process {
  public:
    Process() = default;
    // Takes ownership of a child of this process and its pidfd.
    Process(pid_t pid, ScopedFd pidfd);
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    explicit operator bool() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Readable (POLLIN) once the process has ended; -1 for an empty handle.
    int WaitFd() const { return m_pidfd.Get(); }

    // Gives the process up without waiting (as destruction does); the handle becomes empty.
    void Close();

  private:
    friend DWORD WaitForSingleObject(Process& process, DWORD timeoutMs);
    friend bool GetExitCodeProcess(Process& process, DWORD* exitCode);
    friend bool TerminateProcess(Process& process);

    // Collects the child if it has ended; true once it has been collected.
    bool TryReap();

    pid_t m_pid = -1;
    ScopedFd m_pidfd;
    bool m_reaped = false;
    std::optional<DWORD> m_exitCode;  // empty when collected by someone else
};

// WAIT_OBJECT_0 once the process has ended (and is collected), WAIT_TIMEOUT when it still runs
// after `timeoutMs` (INFINITE: no limit), WAIT_FAILED for an empty handle.
[[nodiscard]] DWORD WaitForSingleObject(Process& process, DWORD timeoutMs);

// Ends the process at once (SIGKILL; its exit code then reads as ExitCodeForSignal(SIGKILL)).
// True also when it had already ended; false (with GetLastError()) for an empty handle or a
// failing signal.
[[nodiscard]] bool TerminateProcess(Process& process);

// STILL_ACTIVE while running, else the exit code described above. False (with GetLastError())
// for an empty handle, or when the code was lost because something else collected the child.
[[nodiscard]] bool GetExitCodeProcess(Process& process, DWORD* exitCode);

}  // namespace lumexo
