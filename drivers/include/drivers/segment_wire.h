// The simulated Ethernet segment: stations are processes (or machines within one process) on one
// computer, each with one Unix datagram socket in the segment's folder. A frame a station sends
// goes to every other socket of the folder and to the other stations attached to the same wire
// object, never back to its sender. Each station's frames reach every other station in the
// order it sent them; frames of two senders may reach two listeners in different orders. Faults
// injected at a station (lost, damaged and late frames) apply to the frames it receives.
//
// One datagram on the segment, little-endian:
//   u32 magic "VSEG" (0x47455356), u16 version 1, u16 0, u64 steady-clock time of sending (ns),
//   then the frame with its 4 CRC bytes (at most kMaxSegmentFrame bytes).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "drivers/sim_settings.h"
#include "drivers/wire.h"

namespace drivers {

// The environment variable that names the segment's folder; unset: the machine's chips share
// a wire of their own in the process.
inline constexpr const char* kSegmentDirVariable = "VELT_SEGMENT_DIR";

inline constexpr std::uint32_t kSegmentMagic = 0x47455356;
inline constexpr std::uint16_t kSegmentVersion = 1;
inline constexpr std::size_t kSegmentHeaderSize = 16;
inline constexpr std::size_t kMaxSegmentFrame = 2048;

struct SegmentFaults {
    std::uint32_t dropEvery = 0;     // every n-th frame received is lost (0: none)
    std::uint32_t corruptEvery = 0;  // every n-th frame received has one payload byte changed
    std::uint32_t delayMs = 0;       // frames are delivered this long after they were sent
};

SegmentFaults segmentFaultsOf(const SimSettings& settings);

class SegmentWire final : public Wire {
public:
    // Joins the segment in the folder (created when missing); nullptr with a message when the
    // folder or the socket cannot be had.
    static std::shared_ptr<SegmentWire> open(const std::string& folder, const SegmentFaults& faults,
                                             std::string& error);
    ~SegmentWire() override;
    SegmentWire(const SegmentWire&) = delete;
    SegmentWire& operator=(const SegmentWire&) = delete;

    void attach(FrameSink& station) override;
    void detach(FrameSink& station) override;
    void send(const FrameSink& from, std::span<const std::uint8_t> frame) override;

    // Receiving lent to a thread that waits for its machine: while lent, the wire's delivery
    // thread leaves the socket to the borrower, which takes and delivers one datagram at a time
    // on its own thread (receiveOne; false when none is waiting) and sleeps until the socket is
    // readable (socketDescriptor) when none is. A frame so reaches its station without waking a
    // second thread, and the station answers it before it takes the next.
    void lendReceiving();
    void returnReceiving();
    int socketDescriptor() const;
    bool receiveOne();

    const std::string& socketPath() const;
    // Counts for tests and reports.
    std::uint64_t framesReceived() const;  // datagrams taken from the socket
    std::uint64_t framesDropped() const;   // lost to injected faults or a full peer
    std::uint64_t framesCorrupted() const;

    struct State;

private:
    explicit SegmentWire(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Encodes and decodes one segment datagram; decode is false for anything that is not one.
std::vector<std::uint8_t> encodeSegmentDatagram(std::uint64_t sentNs, std::span<const std::uint8_t> frame);
bool decodeSegmentDatagram(std::span<const std::uint8_t> datagram, std::uint64_t& sentNs,
                           std::span<const std::uint8_t>& frame);

}  // namespace drivers
