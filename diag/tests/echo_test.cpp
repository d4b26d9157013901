// Two stations on one wire in this process: one in echo mode, one sending test frames.
// The chips send at once (pacing off), so each step can look at the rings right after a poll.
#include <gtest/gtest.h>

#include <array>

#include "diag/adapter.h"
#include "sim_fixture.h"

namespace diag {
namespace {

using Ring = CAdapter::Ring;

// The tests here install their machines themselves instead of calling start(), which has no way to
// pass a shared wire. The fixture still supplies the short waits and removes the installed host at
// the end.
class EchoTest : public test::SimFixture {};

TEST_F(EchoTest, EchoStationSendsEachFrameBackWithTheAddressesSwapped)
{
    auto wire = std::make_shared<drivers::LoopbackWire>();
    test::installHost("pacing=off;ndis=none;mac=02:00:00:00:00:0E", wire);
    CAdapter echo;
    ASSERT_TRUE(echo.OpenAdapter());
    ASSERT_GT(echo.DetectAdapter(), 0);
    ASSERT_TRUE(echo.AllocRings());
    // The echo adapter is already open at this point. Each adapter has to be opened while its own
    // machine is the installed one, so the two blocks must not be interleaved.
    test::installHost("pacing=off;ndis=none;mac=02:00:00:00:00:0A", wire);
    CAdapter sender;
    ASSERT_TRUE(sender.OpenAdapter());
    ASSERT_GT(sender.DetectAdapter(), 0);
    ASSERT_TRUE(sender.AllocRings());

    echo.InitAdapter();
    echo.ResetEchoRings();
    sender.InitAdapter();
    // The fill has to come before the loop below, which writes the destination address over the
    // first bytes of each buffer.
    sender.FillTxBuffers();
    for (int i = 0; i < kRingSize; ++i) {
        sender.WriteBuffer(Ring::Tx, i, 0, echo.stationAddress());
        sender.GiveToChip(Ring::Rx, i);
    }

    // Six frames, one at a time, each echoed before the next goes out.
    for (int frame = 0; frame < 6; ++frame) {
        // Both sides use their descriptors in ring order, so the slot follows the frame number and
        // wraps at the ring size.
        const int slot = frame % kRingSize;
        // Every frame has a different length, 100 to 105, so a status left over from an earlier
        // frame cannot pass for the current one.
        const std::uint32_t length = 100 + static_cast<std::uint32_t>(frame);
        // The length shares the word with the control bits, hence the addition.
        sender.SetDes(Ring::Tx, slot, kDes1, kTxControl + length);
        sender.GiveToChip(Ring::Tx, slot);
        // Makes the chip look at its transmit ring; handing over the descriptor alone does not
        // start a send.
        sender.WriteCsr(1, 1);
        ASSERT_FALSE(sender.OwnedByChip(Ring::Tx, slot));
        echo.EchoService();  // receives and queues the reply
        echo.EchoService();  // reclaims it
        EXPECT_EQ(echo.framesInFlight, 0);
        ASSERT_FALSE(sender.OwnedByChip(Ring::Rx, slot)) << frame;
        const std::uint32_t des0 = sender.Des(Ring::Rx, slot, kDes0);
        // The upper half of the status word is the frame length: frame 2 goes out with 102 bytes
        // and must come back as 106.
        EXPECT_EQ(des0 >> 16, length + 4);  // the chip keeps the CRC bytes
        // Bit 15 is the error summary.
        EXPECT_EQ(des0 & 0x8000, 0u);
        // Sixteen bytes cover both addresses, 0 to 5 and 6 to 11, and the first four bytes after
        // them.
        std::array<std::uint8_t, 16> head{};
        ASSERT_TRUE(sender.ReadBuffer(Ring::Rx, slot, 0, head));
        EXPECT_TRUE(std::equal(sender.stationAddress().begin(), sender.stationAddress().end(), head.begin()));
        EXPECT_TRUE(std::equal(echo.stationAddress().begin(), echo.stationAddress().end(), head.begin() + 6));
        // From byte 12 on the fill pattern is still in place, each byte holding its own offset
        // here, so the echo changed nothing but the addresses.
        EXPECT_EQ(head[12], 12);
        EXPECT_EQ(head[15], 15);
        // The descriptor goes back to the chip so that the slot is free again when the ring wraps.
        sender.GiveToChip(Ring::Rx, slot);
    }
    EXPECT_EQ(echo.framesReceived.load(), 6u);
    EXPECT_EQ(echo.framesTransmitted.load(), 6u);
    EXPECT_EQ(echo.rxErrorSummary.load(), 0u);
}

TEST_F(EchoTest, StatusCountersTakeTheDescriptorBits)
{
    auto wire = std::make_shared<drivers::LoopbackWire>();
    // The receiver sees CRC errors; the sender's frame goes out after three collisions.
    test::installHost("pacing=off;ndis=none;mac=02:00:00:00:00:0E;rx-status=0x8002", wire);
    CAdapter receiver;
    ASSERT_TRUE(receiver.OpenAdapter());
    ASSERT_GT(receiver.DetectAdapter(), 0);
    ASSERT_TRUE(receiver.AllocRings());
    test::installHost("pacing=off;ndis=none;mac=02:00:00:00:00:0A;tx-status=0x0018", wire);
    CAdapter sender;
    ASSERT_TRUE(sender.OpenAdapter());
    ASSERT_GT(sender.DetectAdapter(), 0);
    ASSERT_TRUE(sender.AllocRings());

    receiver.InitAdapter();
    // Receive descriptors must belong to the chip before the sender starts, or the frame would
    // have nowhere to go.
    for (int i = 0; i < kRingSize; ++i) receiver.GiveToChip(Ring::Rx, i);
    sender.InitAdapter();
    sender.FillTxBuffers();
    sender.WriteBuffer(Ring::Tx, 0, 0, receiver.stationAddress());
    sender.SetDes(Ring::Tx, 0, kDes1, kTxControl + 60);
    sender.GiveToChip(Ring::Tx, 0);
    sender.WriteCsr(1, 1);
    ASSERT_FALSE(sender.OwnedByChip(Ring::Tx, 0));
    sender.CountTxStatus();
    // The collision count starts at bit 3 of the status: 0x0018 >> 3 = 3. Bit 15 is clear, so the
    // error summary stays at zero.
    EXPECT_EQ(sender.txCollisions.load(), 3u);
    EXPECT_EQ(sender.txErrorSummary.load(), 0u);

    ASSERT_FALSE(receiver.OwnedByChip(Ring::Rx, 0));
    receiver.CountRxStatus();
    // 0x8002 is bit 15, the error summary, plus bit 1, the CRC error. One frame therefore raises
    // both counters, and the overflow counter stays untouched.
    EXPECT_EQ(receiver.rxErrorSummary.load(), 1u);
    EXPECT_EQ(receiver.rxCrcError.load(), 1u);
    EXPECT_EQ(receiver.rxOverflow.load(), 0u);
    receiver.InitAdapter();  // initialisation clears the counters
    EXPECT_EQ(receiver.rxErrorSummary.load(), 0u);
}

TEST_F(EchoTest, FrameWithoutCarrierNeverLeaves)
{
    auto wire = std::make_shared<drivers::LoopbackWire>();
    auto other = test::installHost("pacing=off;ndis=none;mac=02:00:00:00:00:0E", wire);
    auto host = test::installHost("ndis=none;link=down", wire);
    CAdapter sender;
    ASSERT_TRUE(sender.OpenAdapter());
    ASSERT_GT(sender.DetectAdapter(), 0);
    ASSERT_TRUE(sender.AllocRings());
    sender.InitAdapter();
    // No address or pattern is written, since only the status and the host's count matter here.
    sender.SetDes(Ring::Tx, 0, kDes1, kTxControl + 60);
    sender.GiveToChip(Ring::Tx, 0);
    sender.WriteCsr(1, 1);
    sender.CountTxStatus();
    EXPECT_EQ(sender.txErrorSummary.load(), 1u);
    EXPECT_EQ(sender.txNoCarrier.load(), 1u);
    // This count comes from the simulated host, so it is independent of what the adapter object
    // recorded.
    EXPECT_EQ(host->framesSentToWire(0), 0u);
}

}  // namespace
}  // namespace diag
