// The simulated chip's registers: CSR reads and writes, reset, status, the link model and
// the FIFO test ports.
#include "adapter_chip.h"
#include "chip_bits.h"

#include <algorithm>

namespace drivers {

using namespace chipbits;

namespace {

unsigned partnerSpeed(LinkPartner p)
{
    return p == LinkPartner::Half10 || p == LinkPartner::Full10 ? 10 : 100;
}

// Each mode is a bit of its own, so csr20Locked can shift the result by 27 into the field under
// kModeMask: Full100 gives 8 << 27 = 0x40000000.
std::uint32_t partnerMode(LinkPartner p)
{
    switch (p) {
    case LinkPartner::Half10: return 1;
    case LinkPartner::Full10: return 2;
    case LinkPartner::Half100: return 4;
    case LinkPartner::Full100: return 8;
    case LinkPartner::Down: return 0;
    }
    return 0;
}

}  // namespace

// Reading can change state: CSR8 clears the missed frame count, and CSR17 and CSR18 step through
// the FIFO words, so a second read gives a different answer.
std::uint32_t AdapterChip::readLocked(unsigned n)
{
    switch (n) {
    case 1:
    case 2:
        return 0xFFFFFFFFu;
    case 5:
        return statusLocked();
    case 8: {
        const std::uint32_t missed = std::min<std::uint32_t>(missedFrames_, 0xFFFF);
        missedFrames_ = 0;
        return missed;
    }
    case 9: {
        const std::uint32_t v = csr_[9] & ~kRomDataOut;
        // The data bit is not kept in csr_; it is taken from the EEPROM at each read, and only
        // while kRomSelect is set.
        return (v & kRomSelect) != 0 && eeprom_.dataOut() ? v | kRomDataOut : v;
    }
    case 12:
        return csr12Locked();
    case 17:
        if ((csr_[19] & 1) != 0 && (csr_[16] & kFifoReadTest) != 0 && txFifoRead_ < txFifo_.size()) {
            return txFifo_[txFifoRead_++] & ~settings_.txFifoStuck;
        }
        return 0;
    case 18:
        if ((csr_[19] & 1) != 0 && (csr_[16] & kFifoReadTest) != 0 && rxFifoRead_ < rxFifo_.size()) {
            return rxFifo_[rxFifoRead_++] & ~settings_.rxFifoStuck;
        }
        return 0;
    case 20:
        return csr20Locked();
    default:
        return csr_[n];
    }
}

void AdapterChip::writeLocked(unsigned n, std::uint32_t value)
{
    switch (n) {
    case 0:
        if ((value & 1) != 0) {
            resetLocked();
        } else {
            csr_[0] = value & 0x03FFFFFEu;
        }
        return;
    case 1:
        transmitPollLocked();
        return;
    case 2:
        drainReceiveFifoLocked();  // receive poll demand: the FIFO looks for descriptors again
        return;
    case 3:
        csr_[3] = value;
        // Writing a list base also moves the current descriptor, so the next walk starts at the
        // new ring.
        rxCurrent_ = value;
        return;
    case 4:
        csr_[4] = value;
        txCurrent_ = value;
        return;
    case 5:
        // Ones clear the low 17 bits they hit, while bits 29 to 31 take the written value. With
        // 0x00010041 held, writing 0x00000040 leaves 0x00010001: a summary bit stays until it is
        // written too.
        csr_[5] = (csr_[5] & ~(value & kStWriteOneToClear) & ~kStReadWrite) | (value & kStReadWrite);
        return;
    case 6: {
        const std::uint32_t old = csr_[6];
        csr_[6] = value;
        rxRunning_ = (value & kOpStartRx) != 0;
        // Transmit starts only when the bit goes from 0 to 1. A bus error leaves the bit set in
        // csr_[6], so a restart needs it cleared and set again, whereas a write with kOpStartRx
        // set is enough to restart reception.
        if ((value & kOpStartTx) == 0) {
            txRunning_ = false;
        } else if ((old & kOpStartTx) == 0) {
            txRunning_ = true;
            transmitPollLocked();
        }
        return;
    }
    case 7:
        csr_[7] = value & 0x000FFFFFu;
        return;
    case 8:
        return;
    case 9: {
        csr_[9] = value & ~kRomDataOut;
        const bool selected = (value & kRomSelect) != 0 && (value & kRomChipSelect) != 0;
        eeprom_.drive(selected, (value & kRomClock) != 0, (value & kRomDataIn) != 0);
        return;
    }
    case 12:
        csr_[12] = value & ~(kLinkFail100 | kLinkFail10);
        if ((value & kNegotiationMask) == kNegotiationRestart) restartNegotiationLocked();
        return;
    case 16: {
        const std::uint32_t old = csr_[16];
        csr_[16] = value;
        // Only the rising edge empties the FIFOs, so writing CSR16 again with the bit still set
        // keeps the words. A rising read bit rewinds the read positions, so the same words can be
        // read once more.
        if ((old & kFifoWriteTest) == 0 && (value & kFifoWriteTest) != 0) {
            txFifo_.clear();
            rxFifo_.clear();
            txFifoRead_ = 0;
            rxFifoRead_ = 0;
        }
        if ((old & kFifoReadTest) == 0 && (value & kFifoReadTest) != 0) {
            txFifoRead_ = 0;
            rxFifoRead_ = 0;
        }
        return;
    }
    case 17:
        if ((csr_[19] & 1) != 0 && (csr_[16] & kFifoWriteTest) != 0 && txFifo_.size() < kTxFifoWords) {
            txFifo_.push_back(value);
        }
        return;
    case 18:
        if ((csr_[19] & 1) != 0 && (csr_[16] & kFifoWriteTest) != 0 && !rxRunning_ &&
            rxFifo_.size() < kRxFifoWords) {
            rxFifo_.push_back(value);
        }
        return;
    case 20:
        csr_[20] = value & ~kModeMask;
        return;
    default:
        csr_[n] = value;
        return;
    }
}

void AdapterChip::resetLocked()
{
    const std::uint32_t rxBase = csr_[3];
    const std::uint32_t txBase = csr_[4];
    csr_.fill(0);
    csr_[3] = rxBase;  // the list bases survive a reset
    csr_[4] = txBase;
    // This value has kAutonegotiation clear, so after a reset the speed follows CSR6, which is now
    // zero and means 100 Mbit/s.
    csr_[14] = 0xFFFF0000u;
    txCurrent_ = txBase;
    rxCurrent_ = rxBase;
    txRunning_ = false;
    rxRunning_ = false;
    txHung_ = false;
    partialFrame_.clear();
    paced_.clear();  // frames not yet on the wire are lost with the reset
    rxWaiting_.clear();
    rxWaitingBytes_ = 0;
    wireFreeAt_ = Clock::time_point{};
    txFifo_.clear();
    rxFifo_.clear();
    txFifoRead_ = 0;
    rxFifoRead_ = 0;
    eeprom_.drive(false, false, false);
    // The link delay starts over, so linkUpLocked reports no link until linkDelayMs has passed
    // again.
    restartNegotiationLocked();
}

void AdapterChip::restartNegotiationLocked() { negotiationStart_ = Clock::now(); }

bool AdapterChip::linkUpLocked() const
{
    if (settings_.link == LinkPartner::Down) return false;
    return Clock::now() - negotiationStart_ >= std::chrono::milliseconds(settings_.linkDelayMs);
}

bool AdapterChip::autonegotiationLocked() const { return (csr_[14] & kAutonegotiation) != 0; }

unsigned AdapterChip::activeSpeedLocked() const
{
    if (autonegotiationLocked()) return partnerSpeed(settings_.link);
    return (csr_[6] & kOpPort10) != 0 ? 10 : 100;
}

std::uint32_t AdapterChip::csr12Locked() const
{
    // Without a link both fail bits are set. With one, only the speed not in use is marked as
    // failed, so a 10 Mbit/s link shows kLinkFail100, and the negotiation field reads as done.
    std::uint32_t v = csr_[12] & ~(kLinkFail100 | kLinkFail10);
    if (!linkUpLocked()) return v | kLinkFail100 | kLinkFail10;
    v = (v & ~kNegotiationMask) | kNegotiationDone;
    return v | (activeSpeedLocked() == 10 ? kLinkFail100 : kLinkFail10);
}

std::uint32_t AdapterChip::csr20Locked() const
{
    std::uint32_t v = csr_[20] & ~kModeMask;
    if (autonegotiationLocked() && linkUpLocked()) v |= partnerMode(settings_.link) << 27;
    return v;
}

std::uint32_t AdapterChip::statusLocked() const
{
    std::uint32_t v = csr_[5];
    // A hung transmitter still counts as running but shows state 3 instead of 6. With both
    // processes running normally the two fields add up to 6 << 20 | 3 << 17 = 0x00660000.
    const std::uint32_t txState = !txRunning_ ? 0u : txHung_ ? 3u : 6u;
    const std::uint32_t rxState = !rxRunning_ ? 0u : 3u;
    return v | txState << 20 | rxState << 17;
}

// Bits pile up until a write to CSR5 clears them. A call adds one summary bit, the abnormal one if
// the bits are mixed; kStTxUnavailable is not in kStAbnormalBits and counts as normal.
void AdapterChip::raiseStatus(std::uint32_t bits)
{
    csr_[5] |= bits;
    csr_[5] |= (bits & kStAbnormalBits) != 0 ? kStAbnormal : kStNormal;
}

void AdapterChip::busError(bool transmit)
{
    raiseStatus(kStBusError);
    if (transmit) {
        txRunning_ = false;
    } else {
        rxRunning_ = false;
    }
}

}  // namespace drivers
