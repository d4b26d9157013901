// The simulated chip's transmit and receive processes: descriptor walks, setup frames, the
// perfect filter, internal loopback and the frames handed to the wire.
#include "adapter_chip.h"
#include "chip_bits.h"
#include "crc32.h"

#include <algorithm>

#include <sys/prctl.h>

namespace drivers {

using namespace chipbits;

std::uint32_t AdapterChip::nextDescriptor(std::uint32_t current, std::uint32_t des1,
                                          std::uint32_t des3, std::uint32_t base) const
{
    if ((des1 & des::kEndOfRing) != 0) return base;
    if ((des1 & des::kChained) != 0) return des3;
    const std::uint32_t skip = (csr_[0] >> 2 & 0x1F) * 4;
    return current + 16 + skip;
}

void AdapterChip::transmitPollLocked()
{
    for (int walked = 0; walked < kDescriptorWalkCap && txRunning_ && !txHung_; ++walked) {
        std::uint32_t des0 = 0;
        std::uint32_t des1 = 0;
        std::uint32_t des2 = 0;
        std::uint32_t des3 = 0;
        if (!memory_.load32(txCurrent_, des0)) return busError(true);
        if ((des0 & des::kOwn) == 0) return raiseStatus(kStTxUnavailable);
        // A descriptor whose frame is still on its way out ends the walk: the ring is full.
        if (std::any_of(paced_.begin(), paced_.end(),
                        [this](const PacedFrame& p) { return p.descriptor == txCurrent_; })) {
            return;
        }
        if (!memory_.load32(txCurrent_ + 4, des1) || !memory_.load32(txCurrent_ + 8, des2) ||
            !memory_.load32(txCurrent_ + 12, des3)) {
            return busError(true);
        }
        const std::uint32_t size1 = des1 & 0x7FF;
        const std::uint32_t size2 = des1 >> 11 & 0x7FF;
        const std::uint32_t descriptor = txCurrent_;
        if ((des1 & des::kTxSetup) != 0) {
            if (!loadSetupFrameLocked(des2, size1)) return busError(true);
            memory_.store32(descriptor, 0);
            txCurrent_ = nextDescriptor(descriptor, des1, des3, csr_[4]);
            continue;
        }
        if (settings_.txHang) {  // the descriptor is taken and never given back
            txHung_ = true;
            return;
        }
        if ((des1 & des::kTxFirstSegment) != 0) {
            partialFrame_.clear();
            partialFrame_.reserve(size1 + size2 + 4);  // room for the CRC that follows
        }
        const std::size_t had = partialFrame_.size();
        partialFrame_.resize(had + size1);
        if (!memory_.read(des2, std::span(partialFrame_).subspan(had, size1))) return busError(true);
        if ((des1 & des::kChained) == 0 && size2 != 0) {
            const std::size_t at = partialFrame_.size();
            partialFrame_.resize(at + size2);
            if (!memory_.read(des3, std::span(partialFrame_).subspan(at, size2))) {
                return busError(true);
            }
        }
        txCurrent_ = nextDescriptor(descriptor, des1, des3, csr_[4]);
        if ((des1 & des::kTxLastSegment) == 0) {
            memory_.store32(descriptor, 0);
            continue;
        }
        // The status is written back before the frame leaves.
        const bool loopback = (csr_[6] >> 10 & 3) != 0;
        std::uint32_t status = settings_.txStatusBits & ~des::kOwn;
        if (!loopback && !linkUpLocked()) status |= kTxNoCarrier | kTxLostCarrier;
        if ((status & kTxErrorBits) != 0) status |= des::kErrorSummary;
        std::vector<std::uint8_t> frame = std::move(partialFrame_);
        partialFrame_.clear();
        const bool leaves = (status & (kTxNoCarrier | kTxUnderflow)) == 0;
        if (leaves && !loopback && pacer_.joinable()) {
            queuePacedLocked(descriptor, status, des1, std::move(frame));
            continue;
        }
        memory_.store32(descriptor, status);
        if ((des1 & des::kTxInterrupt) != 0) raiseStatus(kStTxDone);
        ++framesTransmitted_;
        if (leaves) frameDoneLocked(std::move(frame), des1);
    }
}

bool AdapterChip::loadSetupFrameLocked(std::uint32_t buffer, std::uint32_t size)
{
    if (size != 192) return true;  // a setup frame of another size leaves the filter as it is
    std::array<std::uint8_t, 192> bytes{};
    if (!memory_.read(buffer, bytes)) return false;
    for (std::size_t i = 0; i < 16; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t at = (i * 3 + k) * 4;  // low 16 bits of each little-endian word
            filter_[i][2 * k] = bytes[at];
            filter_[i][2 * k + 1] = bytes[at + 1];
        }
    }
    filterLoaded_ = true;
    return true;
}

void AdapterChip::frameDoneLocked(std::vector<std::uint8_t> frame, std::uint32_t des1)
{
    if ((des1 & des::kTxNoCrc) == 0) {
        const std::uint32_t crc = ethernetCrc(frame);
        for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    }
    if ((csr_[6] >> 10 & 3) != 0) {  // internal loopback: straight to the own receiver
        ++loopbackFrames_;
        if (settings_.loopbackDropFrom != 0 && loopbackFrames_ >= settings_.loopbackDropFrom) return;
        receiveLocked(frame);
        return;
    }
    ++framesToWire_;
    outbox_.push_back(std::move(frame));
}

bool AdapterChip::fullDuplexLocked() const
{
    if (autonegotiationLocked()) {
        return settings_.link == LinkPartner::Full10 || settings_.link == LinkPartner::Full100;
    }
    return (csr_[6] & kOpFullDuplex) != 0;
}

AdapterChip::Clock::duration AdapterChip::airTimeLocked(std::size_t frameBytes) const
{
    constexpr std::size_t kPreambleBytes = 8;
    constexpr std::size_t kInterframeGapBytes = 12;
    const std::uint64_t bits = (frameBytes + kPreambleBytes + kInterframeGapBytes) * 8;
    const unsigned mbps = activeSpeedLocked();
    return std::chrono::nanoseconds(bits * 1000 / (mbps == 0 ? 100 : mbps));
}

void AdapterChip::queuePacedLocked(std::uint32_t descriptor, std::uint32_t status,
                                   std::uint32_t des1, std::vector<std::uint8_t> frame)
{
    if ((des1 & des::kTxNoCrc) == 0) {
        const std::uint32_t crc = ethernetCrc(frame);
        for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    }
    const Clock::time_point start = std::max(Clock::now(), wireFreeAt_);
    wireFreeAt_ = start + airTimeLocked(frame.size());
    const bool wasEmpty = paced_.empty();
    paced_.push_back({descriptor, status, (des1 & des::kTxInterrupt) != 0, wireFreeAt_, std::move(frame)});
    // A pacer with frames queued already waits for an earlier one; only an empty queue's
    // pacer needs waking (waking it for nothing would also draw it onto this thread's core).
    if (!wasEmpty) return;
    if (pacingLent_ > 0) {
        if (pacingWake_) pacingWake_();
    } else {
        pacerWake_.notify_one();
    }
}

void AdapterChip::setPacingWake(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    pacingWake_ = std::move(wake);
}

void AdapterChip::lendPacing()
{
    std::lock_guard lock(mutex_);
    ++pacingLent_;
}

// The pacer is not woken: a borrower that comes back at once (a worker between two waits) sends
// what fell due meanwhile, and after a borrower's last wait the pacer takes over within its lent
// time-out.
void AdapterChip::returnPacing()
{
    std::lock_guard lock(mutex_);
    --pacingLent_;
}

AdapterChip::Clock::time_point AdapterChip::sendDuePaced()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (paced_.empty()) return Clock::time_point::max();
        const Clock::time_point leaves = paced_.front().due - pacingEarly_;
        if (Clock::now() < leaves) return leaves;
        sendFirstPaced(lock);
    }
}

void AdapterChip::sendFirstPaced(std::unique_lock<BriefLock>& lock)
{
    PacedFrame done = std::move(paced_.front());
    paced_.pop_front();
    memory_.store32(done.descriptor, done.status);
    if (done.interrupt) raiseStatus(kStTxDone);
    ++framesTransmitted_;
    ++framesToWire_;
    outbox_.push_back(std::move(done.frame));
    handOverLocked(lock);
}

void AdapterChip::handOverLocked(std::unique_lock<BriefLock>& lock)
{
    // Frames leave in the order they were put in the outbox whichever thread put them there:
    // while one thread hands frames over, it also takes those that others leave meanwhile.
    if (wire_ == nullptr) {
        outbox_.clear();
        return;
    }
    if (handingOver_) return;
    handingOver_ = true;
    while (!outbox_.empty()) {
        handing_.swap(outbox_);
        lock.unlock();
        for (const auto& frame : handing_) wire_->send(*this, frame);
        handing_.clear();
        lock.lock();
    }
    handingOver_ = false;
}

void AdapterChip::pacerLoop()
{
    // Frames last tens of microseconds: the thread's timers may not be late by the kernel's
    // default slack. It sleeps until the first frame on its way out is due, or until a frame is
    // queued when none is; while a waiting thread has the pacing lent, it looks again after a
    // while whether it still is.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        if (pacingLent_ > 0) {
            pacerWake_.wait_for(lock, lentLook_);
            continue;
        }
        if (paced_.empty()) {
            pacerWake_.wait(lock);
            continue;
        }
        const Clock::time_point leaves = paced_.front().due - pacingEarly_;
        if (Clock::now() < leaves) {
            pacerWake_.wait_until(lock, leaves);
            continue;
        }
        sendFirstPaced(lock);
    }
}

bool AdapterChip::acceptsLocked(std::span<const std::uint8_t> destination) const
{
    if (settings_.promiscuousFilter || (csr_[6] & kOpPromiscuous) != 0) return true;
    if ((destination[0] & 1) != 0 && (csr_[6] & kOpAllMulticast) != 0) return true;
    if (!filterLoaded_) return false;
    for (const MacAddress& a : filter_) {
        if (std::equal(a.begin(), a.end(), destination.begin())) return true;
    }
    return false;
}

void AdapterChip::receiveLocked(std::span<const std::uint8_t> frame)
{
    if (!rxRunning_ || frame.size() < 6 + 4) return;
    if (pacer_.joinable() && (csr_[6] >> 10 & 3) == 0 && !fullDuplexLocked()) {
        // Half duplex: the frame took the medium that this station sends on too.
        wireFreeAt_ = std::max(wireFreeAt_, Clock::now()) + airTimeLocked(frame.size());
    }
    if (!acceptsLocked(frame.first(6))) return;
    // Frames that found no descriptor wait in the receive FIFO; each arrival looks again.
    drainReceiveFifoLocked();
    if (rxWaiting_.empty() && storeFrameLocked(frame)) return;
    if (rxWaitingBytes_ + frame.size() > kReceiveFifoBytes) {
        ++missedFrames_;
        ++receiveCounters_.overruns;
        return;
    }
    rxWaiting_.emplace_back(frame.begin(), frame.end());
    rxWaitingBytes_ += frame.size();
}

void AdapterChip::drainReceiveFifoLocked()
{
    while (!rxWaiting_.empty() && rxRunning_) {
        if (!storeFrameLocked(rxWaiting_.front())) return;
        rxWaitingBytes_ -= rxWaiting_.front().size();
        rxWaiting_.pop_front();
    }
}

bool AdapterChip::storeFrameLocked(std::span<const std::uint8_t> frame)
{
    std::uint32_t des0 = 0;
    std::uint32_t des1 = 0;
    std::uint32_t des2 = 0;
    std::uint32_t des3 = 0;
    if (!memory_.load32(rxCurrent_, des0)) {
        busError(false);
        return true;  // the frame is lost with the receive process
    }
    if ((des0 & des::kOwn) == 0) {
        raiseStatus(kStRxUnavailable);
        return false;
    }
    if (!memory_.load32(rxCurrent_ + 4, des1) || !memory_.load32(rxCurrent_ + 8, des2) ||
        !memory_.load32(rxCurrent_ + 12, des3)) {
        busError(false);
        return true;
    }
    const std::uint32_t room = des1 & 0x7FF;
    std::uint32_t status = kRxFirstSegment | kRxLastSegment;
    if ((frame[0] & 1) != 0) status |= kRxMulticast;
    std::size_t length = frame.size();
    if (length > room) {
        status |= kRxOverflow;
        length = room;
    }
    if (!memory_.write(des2, frame.first(length))) {
        busError(false);
        return true;
    }
    if (length == frame.size()) {
        const auto body = frame.first(frame.size() - 4);
        const std::uint32_t crc = ethernetCrc(body);
        const auto fcs = frame.last(4);
        const std::uint32_t got = static_cast<std::uint32_t>(fcs[0]) | fcs[1] << 8 |
                                  fcs[2] << 16 | static_cast<std::uint32_t>(fcs[3]) << 24;
        if (crc != got) status |= kRxCrcError;
    }
    if ((status & kRxCrcError) != 0) ++receiveCounters_.crcErrors;
    if ((frame[0] & 1) == 0) receiveCounters_.directedBytes += frame.size();
    status |= settings_.rxStatusBits & 0xFFFF;
    if ((status & kRxErrorBits) != 0) status |= des::kErrorSummary;
    const std::uint32_t descriptor = rxCurrent_;
    rxCurrent_ = nextDescriptor(descriptor, des1, des3, csr_[3]);
    ++framesReceived_;
    memory_.store32(descriptor, static_cast<std::uint32_t>(frame.size() & 0x3FFF) << 16 | status);
    raiseStatus(kStRxDone);
    return true;
}

}  // namespace drivers
