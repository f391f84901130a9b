#include "platform/base/sync_event.h"

#include <algorithm>
#include <chrono>

namespace lumexo {

Event::Event(Reset reset, Initially initially)
    : m_reset(reset), m_signalled(initially == Initially::kSignalled) {}

Event::~Event() = default;

void Event::Set() {
    // The waiters are told under the event's lock: a WaitAny that returns removes its waiter
    // under that lock and then destroys it, so a waiter told here is still alive. WaitAny never
    // holds its waiter's lock while it takes an event's, so the nesting cannot deadlock.
    std::lock_guard lock(m_mutex);
    m_signalled = true;
    m_cv.notify_all();
    for (Waiter* w : m_waiters) {
        std::lock_guard waiterLock(w->mutex);
        w->woken = true;
        w->cv.notify_all();
    }
}

void Event::ResetEvent() {
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

bool Event::IsSignalled() const {
    std::lock_guard lock(m_mutex);
    return m_signalled;
}

bool Event::TryConsume() {
    if (!m_signalled)
        return false;
    if (m_reset == Reset::kAuto)
        m_signalled = false;
    return true;
}

DWORD Event::Wait(DWORD timeoutMs) {
    std::unique_lock lock(m_mutex);
    auto ready = [this] { return m_signalled; };
    if (timeoutMs == INFINITE) {
        m_cv.wait(lock, ready);
    } else if (!m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
        return WAIT_TIMEOUT;
    }
    TryConsume();
    return WAIT_OBJECT_0;
}

void Event::AddWaiter(Waiter* waiter) {
    std::lock_guard lock(m_mutex);
    m_waiters.push_back(waiter);
}

void Event::RemoveWaiter(Waiter* waiter) {
    std::lock_guard lock(m_mutex);
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
}

DWORD Event::WaitAny(std::span<Event* const> events, DWORD timeoutMs) {
    if (events.empty())
        return WAIT_FAILED;
    Waiter waiter;
    for (Event* e : events)
        e->AddWaiter(&waiter);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        {
            std::unique_lock lock(waiter.mutex);
            waiter.woken = false;
        }
        bool found = false;
        for (size_t i = 0; i < events.size() && !found; ++i) {
            std::lock_guard lock(events[i]->m_mutex);
            if (events[i]->TryConsume()) {
                result = WAIT_OBJECT_0 + static_cast<DWORD>(i);
                found = true;
            }
        }
        if (found)
            break;
        std::unique_lock lock(waiter.mutex);
        if (timeoutMs == INFINITE) {
            waiter.cv.wait(lock, [&] { return waiter.woken; });
        } else if (!waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; })) {
            lock.unlock();
            // One last look: a Set may have landed between the scan and the wait.
            for (size_t i = 0; i < events.size() && !found; ++i) {
                std::lock_guard elock(events[i]->m_mutex);
                if (events[i]->TryConsume()) {
                    result = WAIT_OBJECT_0 + static_cast<DWORD>(i);
                    found = true;
                }
            }
            break;
        }
    }
    for (Event* e : events)
        e->RemoveWaiter(&waiter);
    return result;
}

}  // namespace lumexo
