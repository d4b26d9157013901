// Engine start-up and shut-down: its threads, the compiler's page cache, repeated cycles, thread
// failures, executor claims; and the list of tracked allocations.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "engine/dte.h"
#include "mif/mif.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "pool/thread_pool.h"

namespace {

class EngineStartup : public ::testing::Test {
protected:
    // As a fixture member this is built before the test body and destroyed after TearDown, so the
    // shutdown in TearDown still runs while the 1 ms pauses are set.
    platform::TimingOverride quick{[] {
        platform::TimingProfile t;
        t.pollMs = 1;
        t.poolStopPollMs = 1;
        return t;
    }()};

    // Runs after a failed ASSERT as well, so a test that stops half way does not hand running
    // threads to the next one. Tests that already shut down rely on a second DteShutdown doing
    // nothing.
    void TearDown() override
    {
        DteShutdown();
        platform::failNthThreadStart(0);
    }
};

TEST_F(EngineStartup, StartsFiftyTwoThreadsAndJoinsThemAtShutdown)
{
    DteStartupBlock block{};
    ASSERT_EQ(DteStartup(&block), 1);
    EXPECT_EQ(block.words[4], 0u);
    EXPECT_TRUE(DteIsStarted());
    EXPECT_EQ(DteSlotCountStarted(), kDteSlotCount);
    EXPECT_STREQ(DteGetEngineVersion(), "2.0.0.21 ");

    DteStartupBlock second{};
    EXPECT_EQ(DteStartup(&second), 0);
    // words[4] carries the start-up status; this one is the code for "DTE API already open".
    EXPECT_EQ(second.words[4], 0x60000002u);
    EXPECT_TRUE(DteIsStarted()) << "a second start-up leaves the engine running";

    DteShutdown();
    EXPECT_FALSE(DteIsStarted());
    EXPECT_EQ(DteSlotCountStarted(), 0);
    for (std::uint16_t i = 0; i < kDteSlotCount; ++i) {
        EXPECT_FALSE(DteSlot(i).thread.has_value()) << "slot " << i;
    }
    DteShutdown();  // not started: nothing happens
}

TEST_F(EngineStartup, SetsUpTheCompilersPageCacheAndFreesItAtShutdown)
{
    ASSERT_EQ(DteStartup(nullptr), 1);
    EXPECT_EQ(MifSetPageSize(512), 16384u) << "16384-byte pages, allocated: the size cannot change";
    EXPECT_EQ(MifSetPageCacheSlots(9), 3u);
    DteShutdown();
    EXPECT_EQ(MifSetPageCacheSlots(9), 9u) << "the cache is freed";
    EXPECT_EQ(MifSetPageCacheSlots(3), 3u);
}

TEST_F(EngineStartup, RepeatedCyclesWithAndWithoutBlock)
{
    for (int cycle = 0; cycle < 5; ++cycle) {
        // A non-zero value is set first, so that the 0 read after start-up proves the clearing.
        DteSetOptionWord(7);
        // Cycles 0, 2 and 4 pass null, 1 and 3 a block. The temporary unique_ptr lives until the
        // full expression ends, so its block is valid throughout the call.
        ASSERT_EQ(DteStartup(cycle % 2 == 0 ? nullptr : std::make_unique<DteStartupBlock>().get()), 1);
        EXPECT_EQ(DteGetOptionWord(), 0) << "start-up clears the option word";
        DteShutdown();
    }
}

TEST_F(EngineStartup, ThreadFailuresBelowFourSlotsFailAndLeaveNothingRunning)
{
    struct Case {
        unsigned failingStart;  // 1 = scheduler, 2 = logger, 3 = first executor
        std::uint16_t result;
        DteStatus status;
    };
    // If start 4 fails, the scheduler, the logger and one executor are up: 3 slots, too few, so
    // they are stopped again. If start 5 fails, a second executor is up, which makes 4, and
    // start-up succeeds.
    const Case cases[] = {
        {1, 0, 0x60000020},
        {2, 0, 0x60000020},
        {3, 0, 0x60000020},
        {4, 0, 0x60000020},
        {5, 1, 0},  // four slots are enough
    };
    for (const Case& c : cases) {
        platform::failNthThreadStart(c.failingStart);
        DteStartupBlock block{};
        EXPECT_EQ(DteStartup(&block), c.result) << "failing start " << c.failingStart;
        EXPECT_EQ(block.words[4], c.status) << "failing start " << c.failingStart;
        if (c.result == 0) {
            EXPECT_FALSE(DteIsStarted());
            for (std::uint16_t i = 0; i < kDteSlotCount; ++i) {
                EXPECT_FALSE(DteSlot(i).thread.has_value()) << "slot " << i;
            }
        } else {
            // Exactly 4, because the pool gives up at the first failed start and does not try the
            // remaining slots.
            EXPECT_EQ(DteSlotCountStarted(), 4);
        }
        DteShutdown();
        platform::failNthThreadStart(0);
    }
    EXPECT_STREQ(DteErrorText(0x60000020), "DTE OS Dependent SubSystem did not initialize");
}

TEST_F(EngineStartup, ConcurrentClaimsNeverShareAnExecutor)
{
    ASSERT_EQ(DteStartup(nullptr), 1);
    // Wait until every executor waits on its event.
    for (std::uint16_t i = kDteFirstExecutorSlot; i < kDteSlotCount; ++i) {
        // A slot begins with busy at 1, and its thread stores 0 only when it reaches its first
        // wait, so 0 means the executor can be claimed.
        while (DteSlot(i).busy.load() != 0) {
            std::this_thread::yield();
        }
    }
    constexpr int kClaimers = 10;
    constexpr int kClaimsEach = 5;
    std::vector<std::vector<std::uint16_t>> claimed(kClaimers);
    std::vector<std::thread> claimers;
    for (int c = 0; c < kClaimers; ++c) {
        claimers.emplace_back([&, c] {
            for (int k = 0; k < kClaimsEach; ++k) {
                // Each claimer appends only to its own inner list, and the outer vector keeps its
                // size, so no lock is needed.
                claimed[static_cast<std::size_t>(c)].push_back(DteClaimIdleExecutor(2));
            }
        });
    }
    for (auto& t : claimers) {
        t.join();
    }
    std::set<std::uint16_t> distinct;
    for (const auto& list : claimed) {
        for (std::uint16_t slot : list) {
            EXPECT_GE(slot, kDteFirstExecutorSlot);
            EXPECT_LT(slot, kDteSlotCount);
            distinct.insert(slot);
        }
    }
    // The set drops duplicates, so a slot claimed twice would make it smaller than 50.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kClaimers * kClaimsEach)) << "50 claims, 50 executors";
    // With every executor claimed, a search that is no longer wanted gives up instead of waiting.
    int asked = 0;
    // The callback answers true on calls 1 and 2 and false on call 3, which ends the search
    // without a slot.
    EXPECT_EQ(DteClaimIdleExecutor(2, [&asked] { return ++asked < 3; }), kDteNoSlot);
    EXPECT_EQ(asked, 3) << "asked after each round that found no idle executor";
    // Hand every claimed executor an empty job so it waits again, then shut down.
    for (std::uint16_t slot : distinct) {
        DteSlot(slot).event->set();
    }
    DteShutdown();
}

TEST_F(EngineStartup, ShutdownEndsExecutorsThatAreStillWorking)
{
    ASSERT_EQ(DteStartup(nullptr), 1);
    // A claimed executor that was never signalled still ends at shut-down.
    const std::uint16_t slot = DteClaimIdleExecutor(2);
    // The claim itself sets busy to 1, although the thread is still waiting on its event.
    EXPECT_EQ(DteSlot(slot).busy.load(), 1);
    DteShutdown();
    EXPECT_FALSE(DteSlot(slot).thread.has_value());
}

TEST(TrackedAllocations, FreeUnknownAndEmptyingTheList)
{
    // Counts are compared with this starting value, so blocks tracked earlier in the process do
    // not matter.
    const std::uint32_t before = DteTrackedCount();
    void* a = DteTrackedAlloc(16);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DteTrackedFree(a), 0u);
    EXPECT_EQ(DteTrackedCount(), before);
    EXPECT_EQ(DteTrackedFree(a), 0x60000701u) << "a freed block is no longer tracked";
    int local = 0;
    EXPECT_EQ(DteTrackedFree(&local), 0x60000701u);

    // Freeing the middle, then the newest, then the oldest block unlinks entries at different
    // places; the allocation afterwards shows that the list still accepts new ones.
    void* blocks[3] = {DteTrackedAlloc(1), DteTrackedAlloc(2), DteTrackedAlloc(3)};
    EXPECT_EQ(DteTrackedFree(blocks[1]), 0u);  // middle
    EXPECT_EQ(DteTrackedFree(blocks[2]), 0u);
    EXPECT_EQ(DteTrackedFree(blocks[0]), 0u);
    EXPECT_EQ(DteTrackedCount(), before);
    void* again = DteTrackedAlloc(8);
    EXPECT_EQ(DteTrackedFree(again), 0u);
}

}  // namespace
