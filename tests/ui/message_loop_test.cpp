/*
 * Checks how work reaches the UI thread and how timers fire there. Posted work waits until the
 * thread dispatches, either by pumping or in a nested loop that another thread may end. Most timer
 * tests use a manual clock and service, so time moves only when the test advances it; the last
 * uses real time.
 */
#include "platform/ui/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/ticks.h"
#include "platform/ui/application.h"
#include "platform/ui/thread_timer.h"

namespace lumexo {
namespace {

using namespace std::chrono_literals;

TEST(MessageLoopTest, WorkPostedFromAnotherThreadRunsOnTheUiThread) {
    std::atomic<bool> ranOnUiThread = false;
    std::atomic<bool> ran = false;
    std::atomic<bool> posted = false;
    std::thread poster([&] {
        posted = PostToUiThread([&] {
            ranOnUiThread = IsUiThread();
            ran = true;
        });
    });
    // After the join the posting is complete, yet this thread has dispatched nothing, so the work
    // cannot have run.
    poster.join();
    ASSERT_TRUE(posted);
    EXPECT_FALSE(ran) << "posted work must wait for the loop";
    ASSERT_TRUE(PumpMessagesUntil([&] { return ran.load(); }, 5s));
    EXPECT_TRUE(ranOnUiThread);
}

TEST(MessageLoopTest, NestedLoopDispatchesUntilQuitFromAnotherThread) {
    NestedLoop loop;
    int dispatched = 0;
    ASSERT_TRUE(PostToUiThread([&] { ++dispatched; }));
    std::thread quitter([&] { loop.Quit(); });
    EXPECT_EQ(loop.Run(10s), NestedLoop::Result::kQuit);
    quitter.join();
    // Quit may arrive before Run has dispatched the posted work. Pumping what is left makes the
    // count 1 in either case.
    PumpPendingMessages();
    EXPECT_EQ(dispatched, 1);
}

TEST(MessageLoopTest, NestedLoopQuitBeforeRunReturnsAtOnceAndTimesOutOtherwise) {
    NestedLoop loop;
    loop.Quit();
    EXPECT_EQ(loop.Run(10s), NestedLoop::Result::kQuit);
    // The earlier Quit is used up: this run ends by its limit.
    EXPECT_EQ(loop.Run(20ms), NestedLoop::Result::kTimedOut);
}

TEST(MessageLoopTest, PumpUntilGivesUpAtItsLimit) {
    EXPECT_FALSE(PumpMessagesUntil([] { return false; }, 30ms));
    // The condition is tested even when the limit is zero.
    EXPECT_TRUE(PumpMessagesUntil([] { return true; }, 0ms));
}

TEST(ThreadTimerTest, ManualServiceFiresDueTimersInOrder) {
    ManualTickClock clock(1000);
    ManualTimerService service(clock);
    std::vector<std::string> fired;
    ThreadTimer slow(service);
    ThreadTimer fast(service);
    EXPECT_TRUE(
        slow.Start(1000, [&] { fired.push_back("slow@" + std::to_string(clock.NowMs())); }));
    EXPECT_TRUE(fast.Start(400, [&] { fired.push_back("fast@" + std::to_string(clock.NowMs())); }));
    // This moves the clock from 1000 to 1999. The fast timer is due at 1400 and 1800, and the slow
    // one at 2000, one millisecond later. The recorded times show that the clock reads each
    // timer's due time during its callback.
    service.Advance(999);
    EXPECT_EQ(fired, (std::vector<std::string>{"fast@1400", "fast@1800"}));
    service.Advance(1);
    EXPECT_EQ(fired.back(), "slow@2000");
    EXPECT_EQ(clock.NowMs(), 2000u);
}

TEST(ThreadTimerTest, CallbackMayStopItsOwnTimer) {
    ManualTickClock clock;
    ManualTimerService service(clock);
    int count = 0;
    ThreadTimer timer(service);
    EXPECT_TRUE(timer.Start(100, [&] {
        if (++count == 2)
            timer.Stop();
    }));
    // Ten intervals pass, but the second firing stops the timer from within its own callback.
    service.Advance(1000);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(timer.IsActive());
    EXPECT_EQ(service.ActiveCount(), 0u);
}

TEST(ThreadTimerTest, DestroyingTheOwnerStopsTheTimer) {
    ManualTickClock clock;
    ManualTimerService service(clock);
    int count = 0;
    {
        ThreadTimer timer(service);
        EXPECT_TRUE(timer.Start(100, [&] { ++count; }));
    }
    // The timer left scope before its first interval ended, so none of the ten that pass here may
    // call back.
    service.Advance(1000);
    EXPECT_EQ(count, 0);
}

TEST(ThreadTimerTest, SystemTimersFireWhileTheThreadDispatches) {
    int count = 0;
    ThreadTimer timer;
    ASSERT_TRUE(timer.Start(5, [&] { ++count; }));
    // Real timers can run late, so the test waits for at least three firings under a generous
    // limit.
    EXPECT_TRUE(PumpMessagesUntil([&] { return count >= 3; }, 10s));
    timer.Stop();
    const int stoppedAt = count;
    // Six intervals of 5 ms fit in this time, so a timer still running would raise the count.
    PumpMessagesFor(30ms);
    EXPECT_EQ(count, stoppedAt);
}

}  // namespace
}  // namespace lumexo
