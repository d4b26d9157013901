// The waits of a simulated machine's programs for its DMA memory to change. A thread that has
// nothing to do until the chip writes (a driver's worker polling its descriptor rings) does the
// machine's own waiting work meanwhile: it takes the segment's datagrams and hands the paced
// frames that fall due to the wire, so that a frame goes from the wire into the rings, or onto
// the wire when its time comes, without a second thread being woken for it. The segment's
// delivery thread and the chips' pacers stand aside while a thread waits here.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "adapter_chip.h"
#include "dma_arena.h"
#include "drivers/segment_wire.h"

namespace drivers {

class MachineWait final : public DeviceStoreWaits {
public:
    // segment: the machine's wire when it is a segment (nullptr for a wire in the process).
    MachineWait(DmaArena& arena, std::vector<AdapterChip*> chips, SegmentWire* segment);
    ~MachineWait() override;
    MachineWait(const MachineWait&) = delete;
    MachineWait& operator=(const MachineWait&) = delete;

    void waitForStore(std::uint32_t seen, std::chrono::microseconds bound) override;
    void deviceStored() override;

private:
    using Clock = std::chrono::steady_clock;

    // Lends the chips' pacing and the segment's receiving for the time of one wait.
    class Lent;

    // A paced frame was queued for an empty queue on another thread.
    void pacingQueued();
    void signal();
    // Sleeps until the socket is readable, the wake-up is signalled or the time has passed.
    void sleepFor(Clock::duration time);

    DmaArena& arena_;
    const std::vector<AdapterChip*> chips_;
    SegmentWire* const segment_;
    int wake_ = -1;                     // an eventfd: a store or a queued frame for a sleeper
    std::atomic<int> sleeping_{0};      // threads asleep in sleepFor (or about to be)
    std::atomic<std::uint32_t> queued_{0};  // paced frames queued for an empty queue
};

}  // namespace drivers
