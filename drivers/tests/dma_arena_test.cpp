// Tests of the DMA arena: checked access, zero-filled and limited allocation, refused frees,
// and the wait for the chip's store.
#include "dma_arena.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace drivers {
namespace {

TEST(DmaArena, AccessIsCheckedAgainstTheUnitsInUse)
{
    DmaArena arena(8, -1, false);
    std::uint32_t linear = 0;
    std::uint32_t physical = 0;
    ASSERT_TRUE(arena.allocate(2, linear, physical));
    EXPECT_NE(linear, physical);  // the two views never mix
    DmaAccess& lin = arena.linear();
    DmaAccess& phys = arena.physical();

    ASSERT_TRUE(lin.store32(linear + 2 * kDmaUnitSize - 4, 0xCAFEF00D));
    std::uint32_t v = 0;
    ASSERT_TRUE(phys.load32(physical + 2 * kDmaUnitSize - 4, v));
    EXPECT_EQ(v, 0xCAFEF00Du);

    std::array<std::uint8_t, 8> bytes{};
    EXPECT_FALSE(lin.read(linear + 2 * kDmaUnitSize - 4, bytes));  // runs into a free unit
    EXPECT_FALSE(lin.load32(linear + 2, v));                       // unaligned word
    EXPECT_FALSE(lin.load32(physical, v));                         // a physical address
    EXPECT_FALSE(phys.write(0xFFFFFFF0u, bytes));                  // far outside
    EXPECT_TRUE(lin.read(linear, std::span<std::uint8_t>()));  // nothing to read, in range

    EXPECT_FALSE(arena.free(linear + kDmaUnitSize));  // not the start of a run
    ASSERT_TRUE(arena.free(linear));
    EXPECT_FALSE(lin.load32(linear, v));  // freed memory is out of reach
    EXPECT_FALSE(arena.free(linear));
    EXPECT_EQ(arena.unitsInUse(), 0u);
}

TEST(DmaArena, AllocationIsZeroFilledAndLimited)
{
    DmaArena arena(4, 2, false);
    std::uint32_t a = 0;
    std::uint32_t p = 0;
    ASSERT_TRUE(arena.allocate(1, a, p));
    arena.linear().store32(a, 7);
    ASSERT_TRUE(arena.free(a));
    ASSERT_TRUE(arena.allocate(1, a, p));
    std::uint32_t v = 1;
    ASSERT_TRUE(arena.linear().load32(a, v));
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(arena.allocate(1, a, p));  // the limit of two allocations
    DmaArena full(2, -1, false);
    EXPECT_FALSE(full.allocate(3, a, p));
    EXPECT_FALSE(full.allocate(0, a, p));
}

TEST(DmaArena, RefusedFreeKeepsTheMemoryUntilReleased)
{
    DmaArena arena(2, -1, true);
    std::uint32_t a = 0;
    std::uint32_t p = 0;
    ASSERT_TRUE(arena.allocate(1, a, p));
    EXPECT_FALSE(arena.free(a));
    EXPECT_EQ(arena.unitsInUse(), 1u);
    arena.release(a);
    EXPECT_EQ(arena.unitsInUse(), 0u);
}

}  // namespace
}  // namespace drivers

namespace drivers {
namespace {

// A program waiting for the device's next store sleeps until it comes: a store through the
// physical view (the chip's) wakes it, its own stores through the linear view do not count, and
// with no store the wait ends at its bound.
TEST(DmaArena, WaitForDeviceStoreWakesOnTheChipsStoreOnly)
{
    DmaArena arena(2, -1, false);
    std::uint32_t linear = 0;
    std::uint32_t physical = 0;
    ASSERT_TRUE(arena.allocate(1, linear, physical));
    DmaAccess& program = arena.linear();
    const std::uint32_t before = program.deviceStores();
    program.store32(linear, 1);
    EXPECT_EQ(program.deviceStores(), before);

    const auto start = std::chrono::steady_clock::now();
    program.waitForDeviceStore(before, std::chrono::milliseconds(30));  // nothing comes
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));

    std::atomic<bool> woken{false};
    std::thread waiter([&] {
        while (program.deviceStores() == before) program.waitForDeviceStore(before, std::chrono::hours(1));
        woken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woken);
    arena.physical().store32(physical, 2);
    waiter.join();  // a lost wake-up would leave it asleep for the hour
    EXPECT_TRUE(woken);
    EXPECT_EQ(program.deviceStores(), before + 1);
}

}  // namespace
}  // namespace drivers
