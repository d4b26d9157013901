// The machine's DMA memory: a fixed number of 2048-byte units, allocated in runs of contiguous
// units. The chip addresses it physically, programs by linear handle; both views check every
// access against the units in use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "drivers/dma.h"

namespace drivers {

// Who serves the waits for a device store instead of a plain sleep: a machine has the waiting
// thread do the machine's own waiting work meanwhile, and is told of every device store.
class DeviceStoreWaits {
public:
    virtual ~DeviceStoreWaits() = default;
    virtual void waitForStore(std::uint32_t seen, std::chrono::microseconds bound) = 0;
    virtual void deviceStored() = 0;  // after the count moved on
};

class DmaArena {
public:
    static constexpr std::uint32_t kPhysicalBase = 0x00100000;
    static constexpr std::uint32_t kLinearBase = 0x40000000;

    // allocLimit: how many allocations succeed (-1 without limit); freeRefused: every free fails.
    DmaArena(std::uint32_t units, int allocLimit, bool freeRefused);

    // Zero-filled contiguous units; false when refused or no run is free.
    bool allocate(std::uint32_t units, std::uint32_t& linear, std::uint32_t& physical);
    // Frees the run that starts at the linear address; false when refused or not a run's start.
    bool free(std::uint32_t linear);
    // Frees a run whatever the refusal fault says (the driver unloading gives its memory back).
    void release(std::uint32_t linear);

    DmaAccess& physical() { return physicalView_; }
    DmaAccess& linear() { return linearView_; }
    std::size_t unitsInUse() const;

    // The count of device stores (DmaAccess::deviceStores), and who serves the waits for the
    // next one (nullptr: a plain sleep until it comes).
    std::uint32_t deviceStoreCount() const { return deviceStores_.load(); }
    void setStoreWaits(DeviceStoreWaits* waits) { storeWaits_.store(waits); }

private:
    class View final : public DmaAccess {
    public:
        View(DmaArena& arena, std::uint32_t base) : arena_(arena), base_(base) {}
        bool load32(std::uint32_t address, std::uint32_t& value) override;
        bool store32(std::uint32_t address, std::uint32_t value) override;
        bool read(std::uint32_t address, std::span<std::uint8_t> out) override;
        bool write(std::uint32_t address, std::span<const std::uint8_t> in) override;
        std::uint32_t deviceStores() const override;
        void waitForDeviceStore(std::uint32_t seen, std::chrono::microseconds bound) override;

    private:
        DmaArena& arena_;
        std::uint32_t base_;
    };

    void deviceStored();
    void waitForDeviceStore(std::uint32_t seen, std::chrono::microseconds bound);
    // Offset into the arena of a range lying in units in use; false otherwise.
    bool freeLocked(std::uint32_t linear);
    bool locate(std::uint32_t base, std::uint32_t address, std::size_t length,
                std::size_t& offset) const;

    const std::uint32_t units_;
    std::unique_ptr<std::uint32_t[]> words_;                 // the memory, word-aligned
    std::unique_ptr<std::atomic<std::uint32_t>[]> runOf_;    // per unit: 1 + run start, 0 free
    std::vector<std::uint32_t> runLength_;                   // per run start: its units
    mutable std::mutex mutex_;                               // allocation and free
    // Word stores through the physical view (the chip's), and the programs waiting for the next
    // one; a store wakes the waiters only when there are any.
    std::atomic<std::uint32_t> deviceStores_{0};
    std::atomic<std::uint32_t> storeWaiters_{0};
    std::atomic<DeviceStoreWaits*> storeWaits_{nullptr};
    int allocationsLeft_;
    const bool freeRefused_;
    View physicalView_{*this, kPhysicalBase};
    View linearView_{*this, kLinearBase};
};

}  // namespace drivers
