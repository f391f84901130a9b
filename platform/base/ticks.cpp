#include "platform/base/ticks.h"

#include <chrono>

namespace lumexo {
namespace {

class SteadyTickClock final : public TickClock {
  public:
    std::uint64_t NowMs() const override { return GetTickCount64(); }
};

}  // namespace

std::uint64_t GetTickCount64() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint32_t GetTickCount() {
    return static_cast<std::uint32_t>(GetTickCount64());
}

TickClock& SystemTickClock() {
    static SteadyTickClock clock;
    return clock;
}

}  // namespace lumexo
