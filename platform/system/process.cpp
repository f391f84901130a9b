#include "platform/system/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/system/child_reaper.h"
#include "platform/system/last_error.h"

namespace lumexo {
namespace {

DWORD ExitCodeOf(const siginfo_t& info) {
    if (info.si_code == CLD_EXITED)
        return info.si_status == 255 ? 0xFFFFFFFFu : static_cast<DWORD>(info.si_status);
    return ExitCodeForSignal(info.si_status);
}

}  // namespace

Process::Process(pid_t pid, ScopedFd pidfd) : m_pid(pid), m_pidfd(std::move(pidfd)) {}

Process::Process(Process&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_pidfd(std::move(other.m_pidfd)),
      m_reaped(std::exchange(other.m_reaped, false)),
      m_exitCode(std::exchange(other.m_exitCode, std::nullopt)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        Close();
        m_pid = std::exchange(other.m_pid, -1);
        m_pidfd = std::move(other.m_pidfd);
        m_reaped = std::exchange(other.m_reaped, false);
        m_exitCode = std::exchange(other.m_exitCode, std::nullopt);
    }
    return *this;
}

Process::~Process() {
    Close();
}

void Process::Close() {
    if (m_pid > 0 && !TryReap())
        ReapWhenEnded(m_pid, std::move(m_pidfd));
    m_pid = -1;
    m_pidfd.Reset();
    m_reaped = false;
    m_exitCode.reset();
}

bool Process::TryReap() {
    if (m_reaped)
        return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG) != 0) {
        if (errno == EINTR)
            return false;
        // ECHILD: something else (a SIGCHLD handler set to ignore) collected it; the code is
        // lost but the process has certainly ended.
        m_reaped = true;
        return true;
    }
    if (info.si_pid == 0)
        return false;
    m_reaped = true;
    m_exitCode = ExitCodeOf(info);
    return true;
}

DWORD WaitForSingleObject(Process& process, DWORD timeoutMs) {
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (process.TryReap())
            return WAIT_OBJECT_0;
        int pollTimeout = -1;
        if (timeoutMs != INFINITE) {
            auto remaining =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (remaining <= 0)
                return WAIT_TIMEOUT;
            pollTimeout = remaining > INT_MAX ? INT_MAX : static_cast<int>(remaining);
        }
        pollfd fd{process.m_pidfd.Get(), POLLIN, 0};
        int ready = ::poll(&fd, 1, pollTimeout);
        if (ready < 0 && errno != EINTR) {
            SetLastError(ErrorFromErrno(errno));
            return WAIT_FAILED;
        }
        // Readable means ended: the next TryReap collects it. A timeout or an interruption
        // loops back to recompute what remains of the limit.
    }
}

bool TerminateProcess(Process& process) {
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Signalled through the pidfd, so the signal reaches this child even if its number were
    // reused; a child that has ended (collected or not) needs nothing.
    if (process.TryReap())
        return true;
    if (::syscall(SYS_pidfd_send_signal, process.m_pidfd.Get(), SIGKILL, nullptr, 0) != 0 &&
        errno != ESRCH) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool GetExitCodeProcess(Process& process, DWORD* exitCode) {
    if (!process || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!process.TryReap()) {
        *exitCode = STILL_ACTIVE;
        return true;
    }
    if (!process.m_exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *exitCode = *process.m_exitCode;
    return true;
}

}  // namespace lumexo
