#pragma once
// Thread timers: a callback run on the thread that started the timer, every interval, until
// stopped. Timers come from a TimerService so that tests can move time by hand
// (ManualTimerService) instead of sleeping.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/base/ticks.h"

namespace lumexo {

using TimerId = std::uint64_t;

class TimerService {
  public:
    virtual ~TimerService() = default;
    // Starts a repeating timer; 0 on failure. The callback may stop its own timer.
    [[nodiscard]] virtual TimerId Start(std::uint32_t intervalMs,
                                        std::function<void()> callback) = 0;
    // False when no such timer runs.
    [[nodiscard]] virtual bool Stop(TimerId id) = 0;
};

// Timers of the thread's message loop (Qt timers): they fire while the thread dispatches
// messages. Start and Stop are called on the thread that owns the timers.
TimerService& SystemTimerService();

// Timers that fire only when Advance moves the clock past their due time, in due order.
class ManualTimerService final : public TimerService {
  public:
    explicit ManualTimerService(ManualTickClock& clock) : m_clock(clock) {}

    [[nodiscard]] TimerId Start(std::uint32_t intervalMs, std::function<void()> callback) override;
    [[nodiscard]] bool Stop(TimerId id) override;

    // Moves the clock forward by `ms`, firing every timer that falls due on the way.
    void Advance(std::uint64_t ms);
    std::size_t ActiveCount() const { return m_timers.size(); }

  private:
    struct Timer {
        std::uint32_t intervalMs;
        std::uint64_t dueMs;
        std::shared_ptr<std::function<void()>> callback;
    };
    ManualTickClock& m_clock;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextId = 1;
};

// Owns one timer of a service: stopped when restarted or destroyed.
class ThreadTimer {
  public:
    explicit ThreadTimer(TimerService& service = SystemTimerService()) : m_service(service) {}
    ~ThreadTimer() { Stop(); }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    [[nodiscard]] bool Start(std::uint32_t intervalMs, std::function<void()> callback);
    void Stop();
    bool IsActive() const { return m_id != 0; }

  private:
    TimerService& m_service;
    TimerId m_id = 0;
};

}  // namespace lumexo
