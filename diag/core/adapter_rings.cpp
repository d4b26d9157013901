// CAdapter's descriptor rings: allocation in DMA memory, chip initialisation, the setup frame,
// the ping-pong buffers, echo mode and the descriptor status counters.
#include <algorithm>
#include <vector>

#include "diag/adapter.h"
#include "platform/timing.h"
#include "platform/le_bytes.h"
#include "platform/thread.h"

namespace diag {

namespace {

constexpr std::uint32_t kCsr6ReceiverOn = 1u << 1;
constexpr std::uint32_t kCsr6TransmitterOn = 1u << 13;
constexpr std::uint32_t kFrameBytes = 1514;

// Wraps within one ring: after index 3 comes 0, so the Tx and Rx rings stay closed loops of four.
int next(int index) { return (index + 1) % kRingSize; }

}  // namespace

// Both rings share one DMA unit, the four Tx descriptors first and the four Rx ones after them: Rx
// index 1 is slot 5, 200 bytes from the start. The physical twin below must keep the same layout,
// because the chip follows physical addresses while this code uses linear ones.
std::uint32_t CAdapter::descriptorLinear(Ring ring, int index) const
{
    const int slot = (ring == Ring::Tx ? 0 : kRingSize) + index;
    return descriptorLinear_ + kDescriptorBytes * static_cast<std::uint32_t>(slot);
}

std::uint32_t CAdapter::descriptorPhysical(Ring ring, int index) const
{
    const int slot = (ring == Ring::Tx ? 0 : kRingSize) + index;
    return descriptorPhysical_ + kDescriptorBytes * static_cast<std::uint32_t>(slot);
}

// Gives 0 when the driver, the rings or the index is missing, as well as when the load fails, so
// OwnedByChip then reads as false.
std::uint32_t CAdapter::Des(Ring ring, int index, std::uint32_t offset)
{
    drivers::DmaAccess* memory = driver_ ? driver_.driver()->memory() : nullptr;
    std::uint32_t value = 0;
    if (memory == nullptr || descriptorLinear_ == 0 || index < 0 || index >= kRingSize) return 0;
    return memory->load32(descriptorLinear(ring, index) + offset, value) ? value : 0;
}

// Does nothing when no descriptor unit is recorded, so descriptorLinear_ must be set before the
// first descriptor is written.
void CAdapter::SetDes(Ring ring, int index, std::uint32_t offset, std::uint32_t value)
{
    drivers::DmaAccess* memory = driver_ ? driver_.driver()->memory() : nullptr;
    if (memory == nullptr || descriptorLinear_ == 0 || index < 0 || index >= kRingSize) return;
    memory->store32(descriptorLinear(ring, index) + offset, value);
}

std::uint32_t CAdapter::ChipWrites()
{
    drivers::DmaAccess* memory = driver_ ? driver_.driver()->memory() : nullptr;
    return memory != nullptr ? memory->deviceStores() : 0;
}

void CAdapter::WaitForChipWrite(std::uint32_t seen, std::chrono::microseconds bound)
{
    drivers::DmaAccess* memory = driver_ ? driver_.driver()->memory() : nullptr;
    if (memory != nullptr) {
        memory->waitForDeviceStore(seen, bound);
    } else {
        platform::pause(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(bound).count()));
    }
}

// Refuses a write that would run past the end of the buffer's own DMA unit, and one to a buffer
// whose linear address is still 0.
bool CAdapter::WriteBuffer(Ring ring, int index, std::uint32_t offset, std::span<const std::uint8_t> bytes)
{
    drivers::DmaAccess* memory = driver_ ? driver_.driver()->memory() : nullptr;
    if (memory == nullptr || index < 0 || index >= kRingSize) return false;
    const std::uint32_t base = (ring == Ring::Tx ? txBufferLinear_ : rxBufferLinear_)[static_cast<std::size_t>(index)];
    return base != 0 && offset + bytes.size() <= drivers::kDmaUnitSize && memory->write(base + offset, bytes);
}

bool CAdapter::ReadBuffer(Ring ring, int index, std::uint32_t offset, std::span<std::uint8_t> bytes)
{
    drivers::DmaAccess* memory = driver_ ? driver_.driver()->memory() : nullptr;
    if (memory == nullptr || index < 0 || index >= kRingSize) return false;
    const std::uint32_t base = (ring == Ring::Tx ? txBufferLinear_ : rxBufferLinear_)[static_cast<std::size_t>(index)];
    return base != 0 && offset + bytes.size() <= drivers::kDmaUnitSize && memory->read(base + offset, bytes);
}

void CAdapter::clearRingPointers()
{
    descriptorLinear_ = 0;
    descriptorPhysical_ = 0;
    txBufferLinear_.fill(0);
    rxBufferLinear_.fill(0);
    txBufferPhysical_.fill(0);
    rxBufferPhysical_.fill(0);
}

// Takes nine DMA units: one for all descriptors and one for each of the eight buffers. It fills
// only the descriptor fields that stay fixed while the rings live; InitAdapter writes the words
// the chip works from.
bool CAdapter::AllocRings()
{
    std::uint32_t physical = 0;
    const std::uint32_t linear = AllocDmaMemory(1, &physical);
    if (linear == 0) return false;
    // Recorded before the loop because SetDes and descriptorPhysical build on these two addresses.
    descriptorLinear_ = linear;
    descriptorPhysical_ = physical;
    std::vector<std::uint32_t> taken;
    for (Ring ring : {Ring::Tx, Ring::Rx}) {
        auto& linears = ring == Ring::Tx ? txBufferLinear_ : rxBufferLinear_;
        auto& physicals = ring == Ring::Tx ? txBufferPhysical_ : rxBufferPhysical_;
        for (int i = 0; i < kRingSize; ++i) {
            std::uint32_t bufferPhysical = 0;
            const std::uint32_t bufferLinear = AllocDmaMemory(1, &bufferPhysical);
            // One failed buffer undoes the whole allocation, and the cleared pointers make
            // RingsAllocated false again.
            if (bufferLinear == 0) {
                for (std::uint32_t t : taken) FreeDmaMemory(t);
                FreeDmaMemory(descriptorLinear_);
                clearRingPointers();
                return false;
            }
            taken.push_back(bufferLinear);
            linears[static_cast<std::size_t>(i)] = bufferLinear;
            physicals[static_cast<std::size_t>(i)] = bufferPhysical;
            SetDes(ring, i, kDescBufferLinear, bufferLinear);
            SetDes(ring, i, kDescBufferLinear + 4, 0);
            SetDes(ring, i, kDescSelfPhysical, descriptorPhysical(ring, i));
            SetDes(ring, i, kDescBufferPhysical, bufferPhysical);
        }
    }
    return true;
}

// Zeroes each buffer entry once it is freed, so a call that stopped at a failed free can be
// repeated and resumes with what is left. The descriptor unit goes last, which keeps
// RingsAllocated true until the buffers are gone.
bool CAdapter::FreeRings()
{
    for (auto* linears : {&txBufferLinear_, &rxBufferLinear_}) {
        for (auto& buffer : *linears) {
            if (buffer == 0) continue;
            if (!FreeDmaMemory(buffer)) return false;
            buffer = 0;
        }
    }
    if (descriptorLinear_ != 0) {
        if (!FreeDmaMemory(descriptorLinear_)) return false;
        clearRingPointers();
    }
    return true;
}

void CAdapter::clearStatusCounters()
{
    txErrorSummary = 0;
    txUnderflow = 0;
    txNoCarrier = 0;
    txCollisions = 0;
    rxErrorSummary = 0;
    rxOverflow = 0;
    rxCrcError = 0;
}

// Brings software cursors, descriptors and chip registers to a common start. Receive descriptors
// are left with the processor, so a caller must hand them over with GiveToChip before frames can
// arrive.
void CAdapter::InitAdapter()
{
    const platform::TimingProfile& t = platform::timing();
    txCursor = txReclaim = 0;
    rxCursor = rxReclaim = 0;
    framesInFlight = 0;
    framesTransmitted = 0;
    framesReceived = 0;

    for (Ring ring : {Ring::Tx, Ring::Rx}) {
        const auto& physicals = ring == Ring::Tx ? txBufferPhysical_ : rxBufferPhysical_;
        for (int i = 0; i < kRingSize; ++i) {
            // Clearing DES0 takes back ownership before the other words change.
            SetDes(ring, i, kDes0, 0);
            // Also undoes ResetEchoRings, which points the Tx descriptors at the receive buffers.
            SetDes(ring, i, kDes2, physicals[static_cast<std::size_t>(i)]);
            SetDes(ring, i, kDes1, ring == Ring::Tx ? kTxControl : kRxControl);
            // DES3 carries the physical link for the chip, kDescNextLinear the same link as a
            // linear address; descriptor 3 leads back to 0.
            SetDes(ring, i, kDes3, descriptorPhysical(ring, next(i)));
            SetDes(ring, i, kDescNextLinear, descriptorLinear(ring, next(i)));
        }
    }
    // Descriptor 0 of each ring matches the cursors zeroed above.
    WriteCsr(3, descriptorPhysical(Ring::Rx, 0));
    WriteCsr(4, descriptorPhysical(Ring::Tx, 0));

    // Receiver and transmitter are stopped and given time to settle before the reset.
    WriteCsr(6, ReadCsr(6) & ~(kCsr6ReceiverOn | kCsr6TransmitterOn));
    platform::pause(t.stopSettleMs);
    WriteCsr(0, 1);
    platform::pause(t.resetMs);
    WriteCsr(0, csr0Default_);

    if (revision_ > 15) {
        WriteCsr(14, 0xFFFFFFFB);
        platform::pause(t.transceiverResetMs);
        WriteCsr(14, 0xFFFFFFFF);
        WriteCsr(14, csr14Default_);
        WriteCsr(12, 0x00001000);
        platform::pause(t.linkSetupMs);
        WriteCsr(20, ReadCsr(20) | 0x00011000);
        platform::pause(t.linkSetupMs);
    }

    platform::pause(t.startSettleMs);
    WriteCsr(6, csr6Default_);
    WriteCsr(5, 0xFFFFFFFF);
    platform::pause(t.startSettleMs);

    WriteCsr(16, 0x0B2C0000);
    // Clears bits 9, 14 and 23 and keeps the others as read.
    WriteCsr(20, ReadCsr(20) & 0xFF7FBDFF);

    if (!ndisBound_) SendSetupFrame();
    clearStatusCounters();
}

void CAdapter::SendSetupFrame()
{
    std::array<std::array<std::uint8_t, 6>, 16> addresses{};
    addresses[0] = station_;
    addresses[1] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 14; ++i) {
        addresses[static_cast<std::size_t>(2 + i)] = {0x00, 0x01, 0x02, 0x03, 0xAB,
                                                      static_cast<std::uint8_t>(0xC2 + i)};
    }
    std::array<std::uint8_t, 192> frame{};
    for (std::size_t i = 0; i < 16; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t word = addresses[i][2 * k] | addresses[i][2 * k + 1] << 8;
            platform::putLe32(frame, (3 * i + k) * 4, word);
        }
    }
    WriteBuffer(Ring::Tx, 0, 0, frame);
    SetDes(Ring::Tx, 0, kDes1, kSetupControl);
    GiveToChip(Ring::Tx, 0);
    WriteCsr(1, 1);
    platform::pause(platform::timing().setupFrameMs);
}

// Leaves the first six bytes, the destination address, untouched. The station address follows as
// source, then each byte holds its frame offset modulo 256: offset 300 holds 44.
void CAdapter::FillTxBuffers()
{
    std::vector<std::uint8_t> bytes(kFrameBytes - 6);
    std::copy(station_.begin(), station_.end(), bytes.begin());
    for (std::uint32_t offset = 12; offset < kFrameBytes; ++offset) {
        bytes[offset - 6] = static_cast<std::uint8_t>(offset % 256);
    }
    for (int i = 0; i < kRingSize; ++i) WriteBuffer(Ring::Tx, i, 6, bytes);
}

// Pairs Tx descriptor i with receive buffer i, so echoed frames leave from the buffer they arrived
// in without a copy. This works only while txCursor and rxCursor are equal; they are not reset
// here.
void CAdapter::ResetEchoRings()
{
    for (int i = 0; i < kRingSize; ++i) {
        SetDes(Ring::Tx, i, kDes2, rxBufferPhysical_[static_cast<std::size_t>(i)]);
        GiveToChip(Ring::Rx, i);
    }
    framesInFlight = 0;
}

// One pass without waiting: queues the received frames for sending, then reclaims those already
// sent. Call it repeatedly to keep the echo going.
void CAdapter::EchoService()
{
    int queued = 0;
    // The in-flight limit matters once the cursor has wrapped: a descriptor whose frame is still
    // being sent also reads as not owned by the chip, and would otherwise be echoed twice.
    while (framesInFlight < kRingSize && !OwnedByChip(Ring::Rx, rxCursor)) {
        std::array<std::uint8_t, 12> header{};
        ReadBuffer(Ring::Rx, rxCursor, 0, header);
        std::array<std::uint8_t, 12> swapped{};
        // The sender becomes the destination and the station's own address the source.
        std::copy(header.begin() + 6, header.end(), swapped.begin());
        std::copy(station_.begin(), station_.end(), swapped.begin() + 6);
        WriteBuffer(Ring::Rx, rxCursor, 0, swapped);
        ++framesReceived;
        CountRxStatus();
        // DES0 bits 16 to 29 give the received length including the 4-byte CRC, which is dropped:
        // 104 becomes 100. The cap of 0x7FF keeps the sum below from spilling into the control
        // bits.
        const std::uint32_t length = Des(Ring::Rx, rxCursor, kDes0) >> 16 & 0x3FFF;
        const std::uint32_t sent = length >= 4 ? std::min<std::uint32_t>(length - 4, 0x7FF) : 0;
        SetDes(Ring::Tx, txCursor, kDes1, kTxControl + sent);
        GiveToChip(Ring::Tx, txCursor);
        txCursor = next(txCursor);
        rxCursor = next(rxCursor);
        ++framesInFlight;
        ++queued;
    }
    // A single transmit poll covers all frames queued in this pass.
    if (queued > 0) WriteCsr(1, 1);
    while (framesInFlight > 0 && !OwnedByChip(Ring::Tx, txReclaim)) {
        ++framesTransmitted;
        CountTxStatus();
        // The receive descriptor goes back only now, because until the send is done its buffer
        // still holds the outgoing frame.
        GiveToChip(Ring::Rx, rxReclaim);
        txReclaim = next(txReclaim);
        rxReclaim = next(rxReclaim);
        --framesInFlight;
    }
}

// Reads the descriptor at txReclaim, so it must run before that cursor moves on. Causes count only
// together with the summary bit: 0x8402 adds one to the summary, the underflow and the no-carrier
// counter.
void CAdapter::CountTxStatus()
{
    const std::uint32_t status = Des(Ring::Tx, txReclaim, kDes0);
    if ((status & 0x8000) != 0) {
        ++txErrorSummary;
        if ((status & 0x0002) != 0) ++txUnderflow;
        if ((status & 0x0400) != 0) ++txNoCarrier;
    }
    // Bits 3 to 6 are a collision count, added with or without an error: 0x0028 adds 5.
    txCollisions += status >> 3 & 0xF;
}

// Must run before rxCursor moves on and before the descriptor is given back, which overwrites its
// status.
void CAdapter::CountRxStatus()
{
    const std::uint32_t status = Des(Ring::Rx, rxCursor, kDes0);
    if ((status & 0x8000) != 0) {
        ++rxErrorSummary;
        if ((status & 0x0001) != 0) ++rxOverflow;
        if ((status & 0x0002) != 0) ++rxCrcError;
    }
}

}  // namespace diag
