// The six MAC tests of the adapter's controller (EEPROM, registers, transmit and receive FIFO,
// internal loopback, address filter) and the worker that runs them in order.
#include "diag/mac_test.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "diag/adapter.h"
#include "platform/timing.h"
#include "platform/thread.h"

namespace diag {

namespace {

using Ring = CAdapter::Ring;
using Clock = std::chrono::steady_clock;

// The index is the CSR number. An entry of 0 is written like the others but asks for no bits back.
constexpr std::array<std::uint32_t, 8> kRegisterPatterns = {
    0x000055AA, 0, 0, 0x5555AAAA, 0xAAAA5555, 0xE0000000, 0x0000FE00, 0x000FABEF};
constexpr std::array<std::uint32_t, 4> kTxFifoPatterns = {0x55555555, 0xAAAAAAAA, 0x00000000,
                                                          0xFFFFFFFF};
constexpr int kTxFifoWrites = 512;
// One fewer than the writes, so one word of each pattern is written but not compared.
constexpr int kTxFifoReads = 511;
constexpr int kRxFifoWords = 1024;
constexpr std::uint32_t kFifoWriteMode = 0x2B000000;
constexpr std::uint32_t kFifoReadMode = 0x4B000000;
constexpr std::uint32_t kFifoNormalMode = 0x0B000000;
constexpr std::uint32_t kInternalLoopback = 0x400;
constexpr int kFirstLoopbackLength = 64;
constexpr int kLastLoopbackLength = 999;
constexpr std::uint32_t kFilterTestLength = 64;

std::string format(const char* pattern, std::uint32_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Waits while the descriptor is the chip's, sleeping until the chip next writes to DMA memory;
// false when it still is after the time-out.
bool waitReturned(CAdapter& adapter, Ring ring, int index, std::uint32_t timeoutMs)
{
    const auto limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::uint32_t chipWrites = adapter.ChipWrites();
        if (!adapter.OwnedByChip(ring, index)) return true;
        const auto now = Clock::now();
        if (now > limit) return false;
        adapter.WaitForChipWrite(chipWrites, std::chrono::duration_cast<std::chrono::microseconds>(limit - now) +
                                                 std::chrono::microseconds(1));
    }
}

// One non-zero byte in the station address is enough to pass; only an address of six zeros fails.
bool eepromTest(CAdapter& adapter)
{
    const auto& station = adapter.stationAddress();
    for (std::uint8_t b : station) {
        if (b != 0) return true;
    }
    return false;
}

bool registerTest(CAdapter& adapter, MacTestView& view)
{
    for (unsigned n = 0; n < kRegisterPatterns.size(); ++n) {
        view.setRowText(kRowRegister, format("CSR%d", n));
        const std::uint32_t pattern = kRegisterPatterns[n];
        const std::uint32_t saved = adapter.ReadCsr(n);
        adapter.WriteCsr(n, pattern);
        // Only the bits set in the pattern must read back as ones. Other bits may read as
        // anything, so a register with fixed ones still passes.
        if ((adapter.ReadCsr(n) & pattern) != pattern) return false;  // keeps the pattern
        adapter.WriteCsr(n, saved);
    }
    return true;
}

bool txFifoTest(CAdapter& adapter, MacTestView& view)
{
    bool passed = true;
    for (std::uint32_t pattern : kTxFifoPatterns) {
        adapter.WriteCsr(16, kFifoWriteMode);
        for (int i = 0; i < kTxFifoWrites; ++i) adapter.WriteCsr(17, pattern);
        adapter.WriteCsr(16, kFifoReadMode);
        for (int i = 0; i < kTxFifoReads; ++i) {
            const std::uint32_t value = adapter.ReadCsr(17);
            view.setRowText(kRowTxFifo, format("Tx %08X ", value));
            if (value != pattern) {
                passed = false;
                // A mismatch ends the reads for this pattern only; the remaining patterns still
                // run, and the result stays false.
                break;
            }
        }
    }
    return passed;
}

bool rxFifoTest(CAdapter& adapter, MacTestView& view)
{
    // Neighbouring words are complements, so a word lost or read twice shows up as a mismatch at
    // the next read.
    auto written = [](int i) { return i % 2 == 0 ? 0xAAAAAAAAu : 0x55555555u; };
    adapter.WriteCsr(6, adapter.ReadCsr(6) & ~2u);
    adapter.WriteCsr(16, kFifoWriteMode);
    for (int i = 0; i < kRxFifoWords; ++i) adapter.WriteCsr(18, written(i));
    adapter.WriteCsr(16, kFifoNormalMode);
    adapter.WriteCsr(16, kFifoReadMode);
    for (int i = 0; i < kRxFifoWords; ++i) {
        const std::uint32_t value = adapter.ReadCsr(18);
        view.setRowText(kRowRxFifo, format("Rx %08X ", value));
        if (value != written(i)) return false;
    }
    return true;
}

// Returns the row's final text.
std::string loopbackTest(CAdapter& adapter, MacTestView& view)
{
    const platform::TimingProfile& t = platform::timing();
    adapter.InitAdapter();
    platform::pause(t.loopbackSettleMs);
    // The buffers are filled before the loop, which then overwrites only the first six bytes, the
    // destination address.
    adapter.FillTxBuffers();
    adapter.WriteCsr(6, adapter.ReadCsr(6) | kInternalLoopback);
    platform::pause(t.loopbackModeMs);
    // The chip needs receive descriptors of its own before the first frame is sent, because every
    // frame is expected back in one.
    for (int i = 0; i < kRingSize; ++i) adapter.GiveToChip(Ring::Rx, i);

    // A broadcast destination is accepted whatever station address the chip's filter holds.
    const std::array<std::uint8_t, 6> broadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int n = kFirstLoopbackLength; n <= kLastLoopbackLength; ++n) {
        adapter.WriteBuffer(Ring::Tx, adapter.txCursor, 0, broadcast);
        view.setRowText(kRowLoopback, format("%d", static_cast<std::uint32_t>(n)));
        // The whole control word is set, so no bit of an earlier setup frame stays behind.
        adapter.SetDes(Ring::Tx, adapter.txCursor, kDes1, kTxControl + static_cast<std::uint32_t>(n));
        // Buffer and control word are complete before ownership passes to the chip; the CSR1 write
        // comes last.
        adapter.GiveToChip(Ring::Tx, adapter.txCursor);
        adapter.WriteCsr(1, 1);
        if (!waitReturned(adapter, Ring::Tx, adapter.txCursor, t.loopbackTxTimeoutMs)) {
            return "Transmit error!";
        }
        if (!waitReturned(adapter, Ring::Rx, adapter.rxCursor, t.loopbackRxTimeoutMs)) {
            return "Receive error!";
        }
        // The status is read while the descriptor still belongs to the host, before it is handed
        // back below.
        const bool receiveError = (adapter.Des(Ring::Rx, adapter.rxCursor, kDes0) & 0x8000) != 0;
        // The descriptor goes back to the chip even after an error, so the filter test that
        // follows starts from a receive descriptor the chip owns.
        adapter.GiveToChip(Ring::Rx, adapter.rxCursor);
        adapter.txCursor = (adapter.txCursor + 1) % kRingSize;
        adapter.rxCursor = (adapter.rxCursor + 1) % kRingSize;
        // Checked only after both cursors have moved on, so the filter test starts at the next
        // descriptors even after a receive error.
        if (receiveError) return "Receive error!";
    }
    return "Pass";
}

// Passes when a looped-back frame for a foreign address is dropped, which shows as a receive
// descriptor the chip still owns.
bool filterTest(CAdapter& adapter)
{
    const std::array<std::uint8_t, 6> stranger = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x88};
    adapter.WriteBuffer(Ring::Tx, adapter.txCursor, 0, stranger);
    adapter.SetDes(Ring::Tx, adapter.txCursor, kDes1, kTxControl + kFilterTestLength);
    adapter.GiveToChip(Ring::Tx, adapter.txCursor);
    adapter.WriteCsr(1, 1);
    // A fixed wait, since success means that nothing arrives and there is no event to wait for.
    platform::pause(platform::timing().filterWaitMs);
    return adapter.OwnedByChip(Ring::Rx, adapter.rxCursor);
}

}  // namespace

// The local static is created on first use, which the language makes safe across threads. The
// worker below neither reads nor changes the flag.
std::atomic<bool>& macTestRunning()
{
    static std::atomic<bool> running{false};
    return running;
}

void MacTestWorker(CAdapter& adapter, MacTestView& view)
{
    adapter.InitAdapter();
    view.setRowText(kRowEeprom, "Testing..");
    view.setRowText(kRowEeprom, eepromTest(adapter) ? "Pass" : "Failure");

    view.setRowText(kRowRegister, registerTest(adapter, view) ? "Pass" : "Failure");

    // CSR19 is changed for both FIFO tests and put back once the second has returned, whichever
    // way it ended, so the loopback test runs with the earlier value.
    const std::uint32_t savedCsr19 = adapter.ReadCsr(19);
    adapter.WriteCsr(19, 1);
    view.setRowText(kRowTxFifo, txFifoTest(adapter, view) ? "Pass" : "Tx FIFO Failure");
    const bool rxFifoPassed = rxFifoTest(adapter, view);
    adapter.WriteCsr(19, savedCsr19);
    view.setRowText(kRowRxFifo, rxFifoPassed ? "Pass" : "Rx FIFO Failure");

    view.setRowText(kRowLoopback, loopbackTest(adapter, view));

    view.setRowText(kRowMacFunction, "Testing..");
    view.setRowText(kRowMacFunction, filterTest(adapter) ? "Pass" : "MAC Failure");
}

}  // namespace diag
