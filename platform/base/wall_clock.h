#pragma once
// Calendar time (cookie expiry, cache access and visit times), injectable so tests can move it;
// the calendar counterpart of TickClock (ticks.h).

#include <atomic>
#include <cstdint>

namespace lumexo {

class WallClock {
  public:
    virtual ~WallClock() = default;
    // Milliseconds since 1970-01-01 UTC.
    virtual std::int64_t NowUnixMs() const = 0;
};

WallClock& SystemWallClock();

class ManualWallClock final : public WallClock {
  public:
    explicit ManualWallClock(std::int64_t unixMs) : m_nowMs(unixMs) {}
    std::int64_t NowUnixMs() const override { return m_nowMs.load(); }
    void Advance(std::int64_t ms) { m_nowMs += ms; }

  private:
    std::atomic<std::int64_t> m_nowMs;
};

// The original platform's FILETIME as one number: 100-nanosecond intervals since
// 1601-01-01 UTC.
inline constexpr std::int64_t kUnixEpochInFileTimeMs = 11644473600000;
inline constexpr std::uint64_t FileTimeFromUnixMs(std::int64_t unixMs) {
    return static_cast<std::uint64_t>(unixMs + kUnixEpochInFileTimeMs) * 10000u;
}
inline constexpr std::int64_t UnixMsFromFileTime(std::uint64_t fileTime) {
    return static_cast<std::int64_t>(fileTime / 10000u) - kUnixEpochInFileTimeMs;
}

}  // namespace lumexo
