/*
 * Provides repeating timers from two interchangeable services, one driven by Qt's event loop and
 * one by a clock moved by hand, plus ThreadTimer, which holds at most one timer of either. Both
 * services number timers from 1, so that 0 can mean failure or no timer. Callbacks may stop their
 * own timer, and both services keep the running callback alive for that case.
 */
#include "platform/ui/thread_timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <vector>

#include "platform/base/trace_log.h"

namespace lumexo {
namespace {

class QtTimerService final : public TimerService {
  public:
    TimerId Start(std::uint32_t intervalMs, std::function<void()> callback) override {
        if (!QCoreApplication::instance() || !callback)
            return 0;
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(static_cast<int>(intervalMs));
        // The callback may stop (and so delete) its own timer: run a copy.
        auto shared = std::make_shared<std::function<void()>>(std::move(callback));
        QObject::connect(timer.get(), &QTimer::timeout, [shared] {
            // This second reference keeps the function alive if the callback destroys the timer
            // and, with it, the connected lambda.
            auto keep = shared;
            (*keep)();
        });
        timer->start();
        const TimerId id = m_nextId++;
        m_timers.emplace(id, std::move(timer));
        return id;
    }

    bool Stop(TimerId id) override {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return false;
        // Stopped at once so that it does not fire again while its deletion is pending.
        it->second->stop();
        // Deleted later: Stop may be called from inside the timer's own signal.
        it->second.release()->deleteLater();
        m_timers.erase(it);
        return true;
    }

  private:
    std::map<TimerId, std::unique_ptr<QTimer>> m_timers;
    TimerId m_nextId = 1;
};

}  // namespace

TimerService& SystemTimerService() {
    static QtTimerService service;
    return service;
}

TimerId ManualTimerService::Start(std::uint32_t intervalMs, std::function<void()> callback) {
    if (!callback)
        return 0;
    // An interval of 0 would leave the due time unchanged after firing, and Advance would never
    // finish.
    const std::uint32_t interval = intervalMs == 0 ? 1 : intervalMs;
    const TimerId id = m_nextId++;
    m_timers.emplace(id, Timer{interval, m_clock.NowMs() + interval,
                               std::make_shared<std::function<void()>>(std::move(callback))});
    return id;
}

bool ManualTimerService::Stop(TimerId id) {
    return m_timers.erase(id) > 0;
}

// With timers of 10 ms (id 1) and 15 ms (id 2) started at 0, Advance(30) fires id 1 at 10, id 2 at
// 15, id 1 at 20, and at 30 first id 1, then id 2.
void ManualTimerService::Advance(std::uint64_t ms) {
    const std::uint64_t target = m_clock.NowMs() + ms;
    for (;;) {
        // The earliest due timer at or before the target; ties go by id (start order).
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.dueMs <= target &&
                (next == m_timers.end() || it->second.dueMs < next->second.dueMs))
                next = it;
        }
        if (next == m_timers.end())
            break;
        // The callback sees the clock at its own due time, not at the target.
        m_clock.Set(next->second.dueMs);
        // Rescheduled before the call, because the callback may stop this timer and so invalidate
        // the iterator. The copied pointer below keeps the function alive in that case.
        next->second.dueMs += next->second.intervalMs;
        auto callback = next->second.callback;
        (*callback)();
    }
    m_clock.Set(target);
}

bool ThreadTimer::Start(std::uint32_t intervalMs, std::function<void()> callback) {
    // The old timer ends first, so a failed start leaves no timer running.
    Stop();
    m_id = m_service.Start(intervalMs, std::move(callback));
    return m_id != 0;
}

// Does nothing when idle, so it can be called repeatedly. The id is cleared even if the service no
// longer knows it.
void ThreadTimer::Stop() {
    if (m_id != 0) {
        if (!m_service.Stop(m_id))
            Trace(u"timer %u was no longer known to its service", static_cast<unsigned>(m_id));
        m_id = 0;
    }
}

}  // namespace lumexo
