#pragma once
// Millisecond ticks since an arbitrary start, wrapping at 2^32 like the original tick count,
// and an injectable clock so that timers and expiry can be tested without sleeping.

#include <cstdint>

namespace lumexo {

std::uint32_t GetTickCount();
std::uint64_t GetTickCount64();

// A source of ticks. Production code takes a TickClock& and defaults to SystemTickClock();
// tests pass a ManualTickClock and move it.
class TickClock {
  public:
    virtual ~TickClock() = default;
    virtual std::uint64_t NowMs() const = 0;
};

TickClock& SystemTickClock();

class ManualTickClock final : public TickClock {
  public:
    explicit ManualTickClock(std::uint64_t startMs = 0) : m_nowMs(startMs) {}
    std::uint64_t NowMs() const override { return m_nowMs; }
    void Advance(std::uint64_t ms) { m_nowMs += ms; }
    void Set(std::uint64_t ms) { m_nowMs = ms; }

  private:
    std::uint64_t m_nowMs;
};

}  // namespace lumexo
