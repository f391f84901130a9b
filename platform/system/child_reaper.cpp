/*
 * Collects the exit status of ended child processes on one background thread, so that they do not
 * stay behind as zombies. Adopt stores a child under the mutex and wakes the thread through an
 * eventfd; Run then rebuilds its poll list from the stored children. The destructor stops and
 * joins the thread without waiting for children still running.
 */
#include "platform/system/child_reaper.h"

#include <poll.h>

#include <sys/eventfd.h>
#include <sys/wait.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace lumexo {
namespace {

constexpr int kFallbackIntervalMs = 250;

class ChildReaper {
  public:
    ChildReaper() : m_wakeup(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~ChildReaper() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        Wake();
        if (m_thread.joinable())
            m_thread.join();
    }

    void Adopt(pid_t pid, ScopedFd pidfd) {
        {
            std::lock_guard lock(m_mutex);
            m_children.push_back({pid, std::move(pidfd)});
            // Checked under the lock, so simultaneous first callers start only one thread.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        Wake();
    }

  private:
    struct Child {
        pid_t pid;
        ScopedFd pidfd;
    };

    void Wake() {
        if (!m_wakeup)
            return;
        std::uint64_t one = 1;
        // EAGAIN means the counter is already set, which wakes the thread just as well.
        [[maybe_unused]] ssize_t ignored = ::write(m_wakeup.Get(), &one, sizeof(one));
    }

    void Run() {
        std::vector<pollfd> fds;
        std::vector<pid_t> pids;
        for (;;) {
            // Slot 0 is the wake-up descriptor, so the child in fds[i] has its pid in pids[i - 1].
            fds.assign(1, pollfd{m_wakeup.Get(), POLLIN, 0});
            pids.clear();
            {
                // The list is copied under the lock and polled without it, so Adopt never waits
                // for a sleeping poll. A wake-up sent in between stays in the eventfd counter and
                // ends the poll at once.
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
                for (const Child& child : m_children) {
                    fds.push_back(pollfd{child.pidfd.Get(), POLLIN, 0});
                    pids.push_back(child.pid);
                }
            }
            // Sleeps until a child ends or another one is handed over. Only when the wake-up
            // descriptor could not be created does it look again at a fixed interval.
            const int timeoutMs = m_wakeup ? -1 : kFallbackIntervalMs;
            if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
                return;
            if (m_wakeup && (fds[0].revents & POLLIN)) {
                std::uint64_t count;
                // Reading sets the counter back to zero; otherwise each later poll would return
                // immediately.
                [[maybe_unused]] ssize_t ignored = ::read(m_wakeup.Get(), &count, sizeof(count));
            }
            std::vector<pid_t> ended;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents != 0) {
                    // Zeroed because, with WNOHANG, waitid succeeds and leaves si_pid at 0 when
                    // the child has not ended.
                    siginfo_t info{};
                    int result =
                        ::waitid(P_PID, static_cast<id_t>(pids[i - 1]), &info, WEXITED | WNOHANG);
                    // An error such as ECHILD, when the child was already reaped elsewhere, also
                    // drops the entry; its ready pidfd would otherwise keep the loop spinning.
                    if (result != 0 || info.si_pid != 0)
                        ended.push_back(pids[i - 1]);
                }
            }
            if (!ended.empty()) {
                std::lock_guard lock(m_mutex);
                std::erase_if(m_children, [&](const Child& child) {
                    return std::find(ended.begin(), ended.end(), child.pid) != ended.end();
                });
            }
        }
    }

    std::mutex m_mutex;
    ScopedFd m_wakeup;
    std::vector<Child> m_children;
    bool m_stopping = false;
    std::thread m_thread;  // started with the first child, joined by the destructor
};

}  // namespace

void ReapWhenEnded(pid_t pid, ScopedFd pidfd) {
    static ChildReaper reaper;
    reaper.Adopt(pid, std::move(pidfd));
}

}  // namespace lumexo
