// The simulated OV5120 controller: CSRs at its I/O base + 8 * n, the serial EEPROM behind
// CSR9, the link model behind CSR12 and CSR20, the transmit and receive processes walking
// descriptor lists in DMA memory, the 16-entry perfect address filter loaded by setup frames,
// internal loopback, and the FIFO test ports CSR16 to CSR19. With pacing on, a frame for the
// wire leaves when the link would have carried it (preamble, frame, CRC and interframe gap at
// the negotiated speed; on half duplex the frames received share the medium): its descriptor
// stays the chip's until then, and a pacer thread writes the status and hands the frame over.
// A frame that finds no receive descriptor waits in the 2 KB receive FIFO until the next frame
// arrives or a receive poll demand (CSR2) comes; one that does not fit is missed (CSR8).
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "drivers/dma.h"
#include "drivers/sim_host.h"
#include "drivers/sim_settings.h"
#include "drivers/wire.h"
#include "brief_lock.h"
#include "serial_eeprom.h"

namespace drivers {

inline constexpr unsigned kCsrCount = 21;
inline constexpr std::size_t kReceiveFifoBytes = 2048;  // frames waiting for a descriptor
inline constexpr std::uint32_t kCsrSpan = 8 * kCsrCount;

// Descriptor bits the chip and its drivers share.
namespace des {
inline constexpr std::uint32_t kOwn = 0x80000000u;
inline constexpr std::uint32_t kErrorSummary = 0x00008000u;
inline constexpr std::uint32_t kTxInterrupt = 0x80000000u;    // DES1: IC
inline constexpr std::uint32_t kTxLastSegment = 0x40000000u;  // LS
inline constexpr std::uint32_t kTxFirstSegment = 0x20000000u; // FS
inline constexpr std::uint32_t kTxSetup = 0x08000000u;        // SET
inline constexpr std::uint32_t kTxNoCrc = 0x04000000u;        // AC
inline constexpr std::uint32_t kEndOfRing = 0x02000000u;      // TER / RER
inline constexpr std::uint32_t kChained = 0x01000000u;        // TCH / RCH
}  // namespace des

struct ChipConfig {
    std::uint16_t ioBase = 0;
    std::uint8_t revision = 0;
    MacAddress mac{};
};

class AdapterChip final : public FrameSink {
public:
    AdapterChip(const ChipConfig& config, const SimSettings& settings, DmaAccess& memory,
                Wire* wire);
    ~AdapterChip() override;
    AdapterChip(const AdapterChip&) = delete;
    AdapterChip& operator=(const AdapterChip&) = delete;

    std::uint16_t ioBase() const { return config_.ioBase; }
    std::uint8_t revision() const { return config_.revision; }
    // The address the EEPROM holds in words 10 to 12.
    MacAddress stationAddress() const;

    std::uint32_t readCsr(unsigned n);
    void writeCsr(unsigned n, std::uint32_t value);

    // A frame with its CRC arrives from the wire.
    void deliverFrame(std::span<const std::uint8_t> frame) override;

    // The NDIS driver's side: loads its own filter, as its setup frame would.
    void loadPerfectFilter(const std::array<MacAddress, 16>& addresses);
    bool linkUp();
    std::uint32_t linkSpeedMbps();

    // Test views.
    void traceCsrWrites(bool on);
    std::vector<CsrWrite> csrWrites() const;
    std::vector<MacAddress> perfectFilter() const;
    std::uint64_t framesSentToWire() const;
    std::uint64_t framesReceived() const;
    std::uint64_t framesTransmitted() const;
    // What the NDIS driver reports of the receive side.
    struct ReceiveCounters {
        std::uint64_t directedBytes = 0;
        std::uint32_t crcErrors = 0;
        std::uint32_t overruns = 0;
    };
    ReceiveCounters receiveCounters() const;

    // Pacing lent to a thread that waits for the machine: while lent, the pacer thread leaves
    // the frames on their way out to the borrower, which calls sendDuePaced and sleeps until the
    // time it returns. A frame queued while lent for an empty queue calls the wake set here
    // (the borrower may be asleep without a due time).
    void setPacingWake(std::function<void()> wake);
    void lendPacing();
    void returnPacing();
    // Hands the frames that are due to the wire; the time the next one is due, or
    // time_point::max() when none is on its way out.
    std::chrono::steady_clock::time_point sendDuePaced();

private:
    using Clock = std::chrono::steady_clock;

    std::uint32_t readLocked(unsigned n);
    void writeLocked(unsigned n, std::uint32_t value);
    void resetLocked();
    void restartNegotiationLocked();
    bool linkUpLocked() const;
    bool autonegotiationLocked() const;
    unsigned activeSpeedLocked() const;  // 10 or 100
    std::uint32_t csr12Locked() const;
    std::uint32_t csr20Locked() const;
    std::uint32_t statusLocked() const;
    void raiseStatus(std::uint32_t bits);
    void busError(bool transmit);
    void transmitPollLocked();
    bool loadSetupFrameLocked(std::uint32_t buffer, std::uint32_t size);
    void frameDoneLocked(std::vector<std::uint8_t> frame, std::uint32_t des1);
    void receiveLocked(std::span<const std::uint8_t> frame);
    bool storeFrameLocked(std::span<const std::uint8_t> frame);  // false: no descriptor
    void drainReceiveFifoLocked();
    bool acceptsLocked(std::span<const std::uint8_t> destination) const;
    std::uint32_t nextDescriptor(std::uint32_t current, std::uint32_t des1, std::uint32_t des3,
                                 std::uint32_t base) const;
    // Hands the outbox's frames to the wire in their order, the lock released meanwhile; when
    // another thread is handing frames over already, that thread takes them.
    void handOverLocked(std::unique_lock<BriefLock>& lock);
    bool fullDuplexLocked() const;
    Clock::duration airTimeLocked(std::size_t frameBytes) const;
    void queuePacedLocked(std::uint32_t descriptor, std::uint32_t status, std::uint32_t des1,
                          std::vector<std::uint8_t> frame);
    void pacerLoop();
    // The first frame on its way out, which is due: its status written and the frame handed
    // to the wire (the lock may be released meanwhile).
    void sendFirstPaced(std::unique_lock<BriefLock>& lock);

    struct PacedFrame {
        std::uint32_t descriptor;
        std::uint32_t status;
        bool interrupt;
        Clock::time_point due;
        std::vector<std::uint8_t> frame;  // with its CRC
    };

    const ChipConfig config_;
    const SimSettings settings_;
    // From the timing profile when the chip was made: a paced frame leaves this long before the
    // link would have carried it (about what a sleeping thread's timer overshoots by, so that it
    // does not leave that much late instead; the times the frames are due by still follow each
    // other at the link rate, so the rate stays it); the pacer, standing aside for a borrower,
    // looks again after lentLook_.
    const std::chrono::microseconds pacingEarly_;
    const std::chrono::milliseconds lentLook_;
    DmaAccess& memory_;
    Wire* const wire_;

    mutable BriefLock mutex_;
    std::array<std::uint32_t, kCsrCount> csr_{};
    std::array<std::uint32_t, kCsrCount> stuck_{};
    SerialEeprom eeprom_;
    std::uint32_t txCurrent_ = 0;
    std::uint32_t rxCurrent_ = 0;
    bool txRunning_ = false;
    bool rxRunning_ = false;
    bool txHung_ = false;
    std::uint32_t missedFrames_ = 0;
    std::deque<std::vector<std::uint8_t>> rxWaiting_;  // frames in the receive FIFO
    std::size_t rxWaitingBytes_ = 0;
    std::vector<std::uint8_t> partialFrame_;
    std::array<MacAddress, 16> filter_{};
    bool filterLoaded_ = false;
    std::vector<std::uint32_t> txFifo_;
    std::vector<std::uint32_t> rxFifo_;
    std::size_t txFifoRead_ = 0;
    std::size_t rxFifoRead_ = 0;
    Clock::time_point negotiationStart_;
    std::uint64_t loopbackFrames_ = 0;
    std::uint64_t framesToWire_ = 0;
    std::uint64_t framesReceived_ = 0;
    std::uint64_t framesTransmitted_ = 0;
    ReceiveCounters receiveCounters_;
    bool trace_ = false;
    std::vector<CsrWrite> csrWrites_;
    std::vector<std::vector<std::uint8_t>> outbox_;  // frames leave after the lock is released
    std::vector<std::vector<std::uint8_t>> handing_; // the outbox's frames being handed over
    bool handingOver_ = false;                       // a thread hands frames to the wire
    std::deque<PacedFrame> paced_;                   // frames on their way out, in order
    Clock::time_point wireFreeAt_{};                 // when the medium takes the next frame
    std::condition_variable_any pacerWake_;
    int pacingLent_ = 0;                             // borrowers sending the paced frames
    std::function<void()> pacingWake_;
    bool stopping_ = false;
    std::thread pacer_;                              // last: started after everything else
};

}  // namespace drivers
