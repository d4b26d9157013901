// Tests of CAdapter on the simulated machine: chip variants and EEPROM reads, the PCI scan,
// driver opening, the NDIS adapter list, descriptor rings, the setup frame and the link state.
#include "diag/adapter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "drivers/device.h"
#include "drivers/ovnic.h"
#include "sim_fixture.h"

namespace diag {
namespace {

using test::SimFixture;
using Mac = std::array<std::uint8_t, 6>;

class AdapterTest : public SimFixture {};

struct VariantCase {
    std::uint8_t revision;
    std::uint8_t variant;
    int eepromKind;
    std::uint32_t csr6;
};

// The high digit of the revision selects the variant: 0x25 and 0x2A both give 0, while 0x60
// matches no known one and gives 255. EEPROM kind 1 goes with variants 2 and 3.
TEST_F(AdapterTest, VariantsGiveEepromKindAndCsr6AndTheEepromReads)
{
    const VariantCase cases[] = {
        {0x00, 4, 0, 0x01ACE002}, {0x10, 5, 0, 0x01ACE002}, {0x25, 0, 0, 0x01A8E202},
        {0x2A, 0, 0, 0x01A8E202}, {0x35, 1, 0, 0x01A8E202}, {0x41, 2, 1, 0x01ACE002},
        {0x50, 3, 1, 0x01A8E202}, {0x60, 255, 0, 0x01ACE002},
    };
    for (const VariantCase& c : cases) {
        // The cast to int makes the revision print as a number; an 8-bit value would print as a
        // character.
        SCOPED_TRACE(testing::Message() << "revision 0x" << std::hex << int(c.revision));
        char settings[64];
        std::snprintf(settings, sizeof settings, "revision=0x%02X;mac=02:11:22:33:44:55", c.revision);
        CAdapter adapter;
        start(adapter, settings);
        EXPECT_EQ(adapter.chipVariant(), c.variant);
        EXPECT_EQ(adapter.eepromKind(), c.eepromKind);
        EXPECT_EQ(adapter.csr6Default(), c.csr6);
        EXPECT_EQ(adapter.csr0Default(), 0x0000A018u);
        EXPECT_EQ(adapter.csr14Default(), 0xFFFFFFFFu);
        // 6 or 8 address bits, as the variant's EEPROM has them: the image holds the maker's
        // words and the station address.
        EXPECT_EQ(adapter.stationAddress(), (Mac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
        // Words are stored low byte first, so these four bytes are 0x4F56 and 0x5120, the vendor
        // and device IDs the information texts show.
        EXPECT_EQ(adapter.eepromImage()[0], 0x56);
        EXPECT_EQ(adapter.eepromImage()[1], 0x4F);
        EXPECT_EQ(adapter.eepromImage()[2], 0x20);
        EXPECT_EQ(adapter.eepromImage()[3], 0x51);
    }
}

// The setting fixes the simulated EEPROM's address width apart from the revision. What a misread
// yields is left open; it must only differ from the real address.
TEST_F(AdapterTest, EepromOfTheWrongWidthMisreadsTheAddress)
{
    CAdapter adapter;
    start(adapter, "revision=0x30;eeprom-bits=8;mac=02:11:22:33:44:55");
    EXPECT_NE(adapter.stationAddress(), (Mac{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}));
}

TEST_F(AdapterTest, PciScanPassesOverDecoysAndWalksBusesZeroToTwo)
{
    CAdapter adapter;
    auto host = start(adapter, "adapters=2");
    EXPECT_EQ(adapter.adaptersFound(), 2);
    // The first adapter sits on bus 1, device 4.
    EXPECT_EQ(adapter.configAddress(), 0x80000000u | 1u << 16 | 4u << 11);
    EXPECT_EQ(adapter.ioBase(), host->ioBase(0));
    EXPECT_EQ(adapter.interruptLine(), 11);
    ASSERT_TRUE(adapter.SelectPciAdapter(1));
    // Bit 31 enables the access, the bus starts at bit 16 and the device at bit 11, so bus 2,
    // device 6 gives 0x80023000.
    EXPECT_EQ(adapter.configAddress(), 0x80000000u | 2u << 16 | 6u << 11);
    EXPECT_EQ(adapter.ioBase(), host->ioBase(1));
    // Indexes start at 0, so with two adapters 2 is the first one refused.
    EXPECT_FALSE(adapter.SelectPciAdapter(2));
    // The maker's device of class 7 counts only when that class is searched for.
    EXPECT_EQ(adapter.ScanPciBus(7), 1);
    // The scan also selects what it found: the configuration read now returns device 0x5121 in the
    // high half and vendor 0x4F56 in the low half.
    EXPECT_EQ(adapter.ReadAdapterConfig(0x00), 0x51214F56u);
}

TEST_F(AdapterTest, NoAdapterOnTheBusIsDetectedAsNone)
{
    test::installHost("adapters=0");
    CAdapter adapter;
    // Opening the driver succeeds without an adapter; only detection reports that there is none.
    ASSERT_TRUE(adapter.OpenAdapter());
    EXPECT_EQ(adapter.DetectAdapter(), 0);
}

// OpenAdapter tells whether the driver could be loaded with its interface, and openResult whether
// the driver then accepted the open. Each block ends its adapter before the next host is
// installed.
TEST_F(AdapterTest, DriverOpenOutcomes)
{
    {
        test::installHost("driver=missing");
        CAdapter adapter;
        EXPECT_FALSE(adapter.OpenAdapter());
    }
    {
        test::installHost("driver=no-interface");
        CAdapter adapter;
        EXPECT_FALSE(adapter.OpenAdapter());
        // The driver that loaded without an interface was unloaded by deleting its name.
        EXPECT_FALSE(drivers::deviceLoadedWithoutInterface(drivers::kOvnicDeviceName));
    }
    {
        test::installHost("driver-open=refuse");
        CAdapter adapter;
        EXPECT_TRUE(adapter.OpenAdapter());
        EXPECT_FALSE(adapter.openResult());
        EXPECT_EQ(adapter.ndisAdapterBlocks(), 0);
    }
    {
        test::installHost("ndis=none");
        CAdapter adapter;
        EXPECT_TRUE(adapter.OpenAdapter());
        EXPECT_TRUE(adapter.openResult());
        EXPECT_EQ(adapter.ndisAdapterBlocks(), 0);
        // PCI detection does not depend on NDIS: the adapter is found with an empty NDIS list and
        // is just not marked as bound.
        EXPECT_GT(adapter.DetectAdapter(), 0);
        EXPECT_FALSE(adapter.ndisBound());
    }
}

TEST_F(AdapterTest, NdisListGivesPermanentAddressesAndMarksTheBoundAdapter)
{
    CAdapter adapter;
    auto host = start(adapter, "adapters=3;mac=02:00:00:00:00:10");
    ASSERT_EQ(adapter.ndisAdapterBlocks(), 3);
    for (int i = 0; i < 3; ++i) {
        const NdisAdapterInfo* block = adapter.ndisAdapterInfo(i);
        // An assertion rather than an expectation, because the lines below dereference the
        // pointer.
        ASSERT_NE(block, nullptr);
        // The permanent address takes bytes 10 to 15 of the block.
        const auto mac = host->stationAddress(static_cast<std::size_t>(i));
        EXPECT_TRUE(std::equal(mac.begin(), mac.end(), block->begin() + 10));
        // Bytes 0 and 1: the adapter's I/O base.
        EXPECT_EQ((*block)[0] | (*block)[1] << 8, host->ioBase(static_cast<std::size_t>(i)));
    }
    EXPECT_TRUE(adapter.ndisBound());
}

// The count and the PCI scan report all eleven adapters; only the stored blocks are limited, and
// the first index past them gives a null pointer.
TEST_F(AdapterTest, NdisListHoldsAtMostNineAdapters)
{
    CAdapter adapter;
    auto host = start(adapter, "adapters=11");
    EXPECT_EQ(adapter.GetNdisAdapterCount(), 11);
    EXPECT_EQ(adapter.ndisAdapterBlocks(), kMaxNdisAdapters);
    EXPECT_EQ(adapter.ndisAdapterInfo(kMaxNdisAdapters), nullptr);
    EXPECT_EQ(adapter.adaptersFound(), 11);
    EXPECT_TRUE(adapter.ndisBound());
}

TEST_F(AdapterTest, NdisStopAndRestartAnswerByTheMarker)
{
    {
        CAdapter adapter;
        auto host = start(adapter, "");
        EXPECT_TRUE(adapter.StopNdisDriver());
        EXPECT_FALSE(host->ndisRunning());
        EXPECT_TRUE(adapter.RestartNdisDriver());
        EXPECT_TRUE(host->ndisRunning());
    }
    {
        // A refused stop must return false and leave the NDIS driver running.
        CAdapter adapter;
        auto host = start(adapter, "ndis-stop=refuse");
        EXPECT_FALSE(adapter.StopNdisDriver());
        EXPECT_TRUE(host->ndisRunning());
    }
}

TEST_F(AdapterTest, RingsTakeNineUnitsAndGiveThemBack)
{
    CAdapter adapter;
    auto host = start(adapter, "");
    EXPECT_EQ(host->dmaUnitsInUse(), 9u);
    EXPECT_TRUE(adapter.FreeRings());
    EXPECT_EQ(host->dmaUnitsInUse(), 0u);
    // An address that no allocation returned is refused.
    EXPECT_FALSE(adapter.FreeDmaMemory(0x12345678));
}

// The refusal comes at once or when a limit is reached, so AllocRings has to give back whatever it
// obtained before it failed.
TEST_F(AdapterTest, RefusedDmaMemoryLeavesNothingHeld)
{
    for (const char* settings : {"dma-alloc=refuse", "dma-alloc-limit=1", "dma-alloc-limit=6"}) {
        SCOPED_TRACE(settings);
        auto host = test::installHost(settings);
        CAdapter adapter;
        ASSERT_TRUE(adapter.OpenAdapter());
        ASSERT_GT(adapter.DetectAdapter(), 0);
        EXPECT_FALSE(adapter.AllocRings());
        EXPECT_FALSE(adapter.RingsAllocated());
        EXPECT_EQ(host->dmaUnitsInUse(), 0u);
    }
}

TEST_F(AdapterTest, RefusedFreeStopsAtTheFirstRefusal)
{
    CAdapter adapter;
    auto host = start(adapter, "dma-free=refuse");
    EXPECT_FALSE(adapter.FreeRings());
    // The rings still count as allocated after a failed free, so the adapter does not lose track
    // of memory the driver holds.
    EXPECT_TRUE(adapter.RingsAllocated());
    adapter.CloseAdapterDriver();  // unloading the driver gives its memory back
    EXPECT_EQ(host->dmaUnitsInUse(), 0u);
}

TEST_F(AdapterTest, SetupFrameLaysSixteenAddressesIntoTransmitBufferZero)
{
    CAdapter adapter;
    // Without NDIS the adapter is not bound, which is the condition for InitAdapter to load a
    // setup frame.
    auto host = start(adapter, "ndis=none;mac=02:11:22:33:44:55");
    adapter.InitAdapter();
    std::array<std::uint8_t, 192> frame{};
    ASSERT_TRUE(adapter.ReadBuffer(CAdapter::Ring::Tx, 0, 0, frame));
    std::vector<Mac> expected = {{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    // The fill addresses end in 0xC2 to 0xCF, which makes sixteen with the station and broadcast
    // addresses.
    for (int i = 0; i < 14; ++i) expected.push_back({0x00, 0x01, 0x02, 0x03, 0xAB, static_cast<std::uint8_t>(0xC2 + i)});
    for (std::size_t i = 0; i < 16; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            // Each address takes three 32-bit words with two address bytes in the low half of
            // each. For i = 2 and k = 2 the offset is 32, holding AB C2 00 00.
            const std::size_t at = (3 * i + k) * 4;
            EXPECT_EQ(frame[at], expected[i][2 * k]) << i;
            EXPECT_EQ(frame[at + 1], expected[i][2 * k + 1]) << i;
            EXPECT_EQ(frame[at + 2], 0);
            EXPECT_EQ(frame[at + 3], 0);
        }
    }
    EXPECT_EQ(adapter.Des(CAdapter::Ring::Tx, 0, kDes1), kSetupControl);
    EXPECT_FALSE(adapter.OwnedByChip(CAdapter::Ring::Tx, 0));  // the chip took it
    // Compares the filter the chip loaded as well, not just the frame in memory.
    const auto filter = host->perfectFilter(0);
    ASSERT_EQ(filter.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_TRUE(std::equal(filter[i].begin(), filter[i].end(), expected[i].begin()));
}

TEST_F(AdapterTest, NdisBoundAdapterGetsNoSetupFrame)
{
    CAdapter adapter;
    auto host = start(adapter, "ndis=bound");
    ASSERT_TRUE(adapter.ndisBound());
    // Taken before InitAdapter, so the comparison shows that initialising left the filter alone.
    const auto before = host->perfectFilter(0);
    adapter.InitAdapter();
    EXPECT_EQ(host->perfectFilter(0), before);  // what the NDIS driver loaded
    EXPECT_EQ(adapter.Des(CAdapter::Ring::Tx, 0, kDes1), kTxControl);
}

TEST_F(AdapterTest, LinkStateFollowsThePartner)
{
    // Bit 0 follows the duplex mode: set in 0xE5 and 0x8B, clear in 0xE4 and 0x8A.
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"link=100full", 0xE5}, {"link=100half", 0xE4}, {"link=10full", 0x8B},
        {"link=10half", 0x8A}, {"link=down", 0x80},
    };
    for (const auto& [settings, state] : cases) {
        SCOPED_TRACE(settings);
        CAdapter adapter;
        start(adapter, settings);
        adapter.InitAdapter();
        EXPECT_EQ(adapter.GetLinkState(), state);
    }
}

TEST_F(AdapterTest, WaitForLinkWaitsForASlowLinkAndGivesUpOnNone)
{
    {
        CAdapter adapter;
        start(adapter, "link=down");
        adapter.InitAdapter();
        EXPECT_FALSE(adapter.WaitForLink());
    }
    {
        platform::TimingProfile t = test::shortTiming();
        // The wait limit is raised well beyond the link delay set below, so the link comes up
        // within it.
        t.linkWaitMs = 5000;
        // Declared before the adapter, so it is destroyed after it and the longer limit holds for
        // the adapter's whole life.
        platform::TimingOverride longer(t);
        CAdapter adapter;
        start(adapter, "link-delay=30");
        adapter.InitAdapter();
        EXPECT_TRUE(adapter.WaitForLink());
        EXPECT_EQ(adapter.GetLinkState(), 0xE5);
    }
}

}  // namespace
}  // namespace diag
