#include "dma_arena.h"

#include <gtest/gtest.h>

#include <array>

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
