// Events with automatic and manual reset, the thread start failure hook, and the timing override.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"
#include "platform/timing.h"

namespace platform {
namespace {

TEST(Event, AutoResetReleasesOneWaiterPerSignal)
{
    Event event;
    EXPECT_EQ(event.wait(1), WaitResult::TimedOut);
    event.set();
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.wait(1), WaitResult::TimedOut) << "an auto-reset event resets after one wait";

    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            event.wait();
            ++woken;
        });
    }
    for (int i = 0; i < 3; ++i) {
        event.set();
        // Waits until this signal has been used up before the next set(), because two signals
        // close together could merge into one and leave a thread waiting for good.
        while (woken.load() < i + 1) {
            std::this_thread::yield();
        }
    }
    for (auto& t : waiters) {
        t.join();
    }
    EXPECT_EQ(woken.load(), 3);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    // The second argument makes the event start out signalled, so the first wait succeeds without
    // a set().
    Event event(Event::Reset::Manual, true);
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    event.reset();
    EXPECT_EQ(event.wait(1), WaitResult::TimedOut);
    EXPECT_FALSE(event.isSignalled());
}

TEST(Thread, HookFailsExactlyTheNthStart)
{
    failNthThreadStart(3);
    std::atomic<int> ran{0};
    std::vector<std::optional<std::thread>> started;
    for (int i = 0; i < 5; ++i) {
        started.push_back(startThread([&] { ++ran; }));
    }
    for (int i = 0; i < 5; ++i) {
        // Starts count from 1 and i from 0, so the third start is i == 2. Its entry is empty and
        // must not be joined.
        EXPECT_EQ(started[static_cast<std::size_t>(i)].has_value(), i != 2) << "start " << i + 1;
        if (started[static_cast<std::size_t>(i)]) {
            started[static_cast<std::size_t>(i)]->join();
        }
    }
    // Five starts less the failed one; the joins above make the count final.
    EXPECT_EQ(ran.load(), 4);
    failNthThreadStart(0);
}

TEST(Timing, OverrideRestoresTheSystemFigures)
{
    EXPECT_EQ(timing().schedulerIdleWaitMs, 15000u);
    {
        TimingProfile quick;
        quick.schedulerIdleWaitMs = 5;
        // The override lasts as long as scope, so the closing brace brings back 15000.
        TimingOverride scope(quick);
        EXPECT_EQ(timing().schedulerIdleWaitMs, 5u);
    }
    EXPECT_EQ(timing().schedulerIdleWaitMs, 15000u);
    EXPECT_EQ(timing().loggerIdleWaitMs, 30000u);
    EXPECT_EQ(timing().poolStopPollMs, 200u);
}

}  // namespace
}  // namespace platform
