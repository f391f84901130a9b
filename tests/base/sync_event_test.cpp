#include "platform/base/sync_event.h"

#include <gtest/gtest.h>
#include <thread>

namespace lumexo {
namespace {

TEST(EventTest, AutoResetEventIsConsumedByOneWait) {
    Event event(Event::Reset::kAuto);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
    event.Set();
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(EventTest, ManualResetEventStaysSignalledUntilReset) {
    Event event(Event::Reset::kManual, Event::Initially::kSignalled);
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(event.Wait(0), WAIT_OBJECT_0);
    event.ResetEvent();
    EXPECT_EQ(event.Wait(0), WAIT_TIMEOUT);
}

TEST(EventTest, WaitWakesWhenAnotherThreadSets) {
    Event event;
    std::thread setter([&] { event.Set(); });
    EXPECT_EQ(event.Wait(INFINITE), WAIT_OBJECT_0);
    setter.join();
}

TEST(EventTest, WaitAnyAnswersTheSignalledIndex) {
    Event first, second;
    Event* events[] = {&first, &second};
    EXPECT_EQ(Event::WaitAny(events, 0), WAIT_TIMEOUT);
    std::thread setter([&] { second.Set(); });
    EXPECT_EQ(Event::WaitAny(events, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
    EXPECT_FALSE(second.IsSignalled());  // auto-reset consumed by the wait
    EXPECT_EQ(Event::WaitAny({}, 0), WAIT_FAILED);
}

}  // namespace
}  // namespace lumexo
