#include "platform/base/wall_clock.h"

#include <chrono>

namespace lumexo {
namespace {

class SystemClock final : public WallClock {
  public:
    std::int64_t NowUnixMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

WallClock& SystemWallClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace lumexo
