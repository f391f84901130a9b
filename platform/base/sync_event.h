#pragma once
// Events in the manner of the original platform: manual- or auto-reset, signalled with Set,
// waited on alone or several at once with a bounded or infinite timeout (in milliseconds).

#include <condition_variable>
#include <mutex>
#include <span>
#include <vector>

#include "platform/base/win_types.h"

namespace lumexo {

class Event {
  public:
    enum class Reset { kManual, kAuto };
    enum class Initially { kNotSignalled, kSignalled };

    explicit Event(Reset reset = Reset::kAuto, Initially initially = Initially::kNotSignalled);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    void Set();
    void ResetEvent();
    bool IsSignalled() const;

    // WAIT_OBJECT_0 or WAIT_TIMEOUT. An auto-reset event is reset by the wait that sees it.
    DWORD Wait(DWORD timeoutMs);

    // WAIT_OBJECT_0 + index of the first signalled event, WAIT_TIMEOUT, or WAIT_FAILED for an
    // empty list.
    static DWORD WaitAny(std::span<Event* const> events, DWORD timeoutMs);

  private:
    struct Waiter {
        std::mutex mutex;
        std::condition_variable cv;
        bool woken = false;
    };
    bool TryConsume();  // under m_mutex
    void AddWaiter(Waiter* waiter);
    void RemoveWaiter(Waiter* waiter);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    Reset m_reset;
    bool m_signalled;
    std::vector<Waiter*> m_waiters;
};

}  // namespace lumexo
