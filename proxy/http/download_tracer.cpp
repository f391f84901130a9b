#include "proxy/http/download_tracer.h"

#include <algorithm>

namespace lumexo {

DownloadTracerC::DownloadTracerC(const TickClock& clock) : m_clock(clock) {}

void DownloadTracerC::Start() {
    m_startTick = m_clock.NowMs();
}

void DownloadTracerC::Finish(int size) {
    m_finalSize = size;
    m_endTick = m_clock.NowMs();
}

void DownloadTracerC::Finish(int size, std::uint64_t endTick) {
    m_finalSize = size;
    m_endTick = endTick;
}

void DownloadTracerC::Progress(int total) {
    // The first unused sample, else the oldest one.
    Sample* slot = nullptr;
    for (Sample& sample : m_samples) {
        if (sample.delta == 0) {
            slot = &sample;
            break;
        }
    }
    if (!slot) {
        slot = &*std::min_element(m_samples.begin(), m_samples.end(),
                                  [](const Sample& a, const Sample& b) { return a.tick < b.tick; });
    }
    slot->delta = total - m_bytesSoFar;
    slot->tick = m_clock.NowMs();
    m_bytesSoFar = total;
    if (total > m_expectedSize)
        m_finalSize = total;
}

float DownloadTracerC::SpeedKBps() const {
    if (m_endTick != 0) {
        std::uint64_t elapsed = std::max<std::uint64_t>(m_endTick - m_startTick, 1);
        return static_cast<float>(m_bytesSoFar / 1.024 / static_cast<double>(elapsed));
    }
    std::uint64_t now = m_clock.NowMs();
    long long sum = 0;
    std::uint64_t oldest = 0;
    bool any = false;
    for (const Sample& sample : m_samples) {
        if (sample.delta <= 0 || now - sample.tick >= kSampleWindowMs)
            continue;
        sum += sample.delta;
        oldest = any ? std::min(oldest, sample.tick) : sample.tick;
        any = true;
    }
    if (!any || now == oldest)
        return 0.0f;
    return static_cast<float>(static_cast<double>(sum) / 1.024 / static_cast<double>(now - oldest));
}

int DownloadTracerC::TotalSize() const {
    return m_finalSize > 0 ? m_finalSize : m_expectedSize;
}

int DownloadTracerC::Percent() const {
    if (m_expectedSize > 0 && m_expectedSize >= m_bytesSoFar)
        return static_cast<int>(static_cast<long long>(m_bytesSoFar) * 100 / m_expectedSize);
    return 0;
}

int DownloadTracerC::SecondsLeft() const {
    if (m_expectedSize <= 0 || m_expectedSize < m_bytesSoFar)
        return 0;
    float speed = SpeedKBps();
    if (speed <= 0)
        return 0;
    return static_cast<int>((m_expectedSize - m_bytesSoFar) / 1024.0 / speed);
}

bool DownloadTracerC::IsComplete() const {
    return m_expectedSize > 0 && m_expectedSize == m_bytesSoFar;
}

}  // namespace lumexo
