#pragma once
// Transfer statistics of one download: size, progress, speed over the last ten seconds, and
// the time left.

#include <array>
#include <cstdint>

#include "platform/base/ticks.h"

namespace lumexo {

class DownloadTracerI {
  public:
    virtual ~DownloadTracerI() = default;
    virtual int TotalSize() const = 0;
    virtual int BytesSoFar() const = 0;
    virtual float SpeedKBps() const = 0;
    virtual int Percent() const = 0;
    virtual int SecondsLeft() const = 0;
    virtual void Start() = 0;
    virtual void SetExpectedSize(int size) = 0;
    virtual void Finish(int size) = 0;
    virtual void Progress(int total) = 0;
    virtual bool IsComplete() const = 0;
};

class DownloadTracerC final : public DownloadTracerI {
  public:
    explicit DownloadTracerC(const TickClock& clock = SystemTickClock());

    int TotalSize() const override;
    int BytesSoFar() const override { return m_bytesSoFar; }
    // After Finish: the average over the whole transfer; a transfer that took no measurable
    // time counts as taking one millisecond. Before it: over the last ten seconds of samples.
    float SpeedKBps() const override;
    int Percent() const override;
    int SecondsLeft() const override;
    void Start() override;
    void SetExpectedSize(int size) override { m_expectedSize = size; }
    void Finish(int size) override;
    // Finish with the end tick taken when the transfer ended, not now.
    void Finish(int size, std::uint64_t endTick);
    void Progress(int total) override;
    bool IsComplete() const override;

  private:
    struct Sample {
        int delta = 0;
        std::uint64_t tick = 0;
    };
    static constexpr int kSampleCount = 100;
    static constexpr std::uint64_t kSampleWindowMs = 10000;

    const TickClock& m_clock;
    std::uint64_t m_startTick = 0;
    std::uint64_t m_endTick = 0;
    int m_expectedSize = 0;
    int m_finalSize = 0;
    int m_bytesSoFar = 0;
    std::array<Sample, kSampleCount> m_samples{};
};

}  // namespace lumexo
