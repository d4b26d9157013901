// The machine's DMA memory: allocation and release of unit runs, the checked reads and writes of
// the chip's and the programs' views, and the wait for the chip's next store.
#include "dma_arena.h"

#include <climits>
#include <cstring>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace drivers {

// Hands out runs of units by first fit and checks accesses through either view against the units
// in use. Allocation and free change the run table under mutex_, while the views read its atomic
// entries without the lock. A word stored through the physical view also raises a count, which
// programs use to sleep until the chip writes again: they read the count, look at memory, then
// wait with the count they saw.
DmaArena::DmaArena(std::uint32_t units, int allocLimit, bool freeRefused)
    : units_(units),
      words_(new std::uint32_t[static_cast<std::size_t>(units) * kDmaUnitSize / 4]()),
      runOf_(new std::atomic<std::uint32_t>[units]),
      runLength_(units, 0),
      allocationsLeft_(allocLimit),
      freeRefused_(freeRefused)
{
    for (std::uint32_t i = 0; i < units_; ++i) runOf_[i].store(0);
}

bool DmaArena::allocate(std::uint32_t units, std::uint32_t& linear, std::uint32_t& physical)
{
    std::lock_guard lock(mutex_);
    // A limit of -1 never reaches zero because only positive values are counted down below.
    if (units == 0 || units > units_ || allocationsLeft_ == 0) return false;
    for (std::uint32_t start = 0; start + units <= units_; ++start) {
        bool free = true;
        for (std::uint32_t i = start; i < start + units && free; ++i) free = runOf_[i].load() == 0;
        if (!free) continue;
        // Cleared before the units are marked in use, so a view that sees the mark also sees the
        // zeros and not a former owner's data.
        std::memset(words_.get() + static_cast<std::size_t>(start) * kDmaUnitSize / 4, 0,
                    static_cast<std::size_t>(units) * kDmaUnitSize);
        for (std::uint32_t i = start; i < start + units; ++i) {
            // Start plus one keeps zero free to mean unused: a run of two units at unit 3 stores 4
            // in both.
            runOf_[i].store(start + 1, std::memory_order_release);
        }
        runLength_[start] = units;
        if (allocationsLeft_ > 0) --allocationsLeft_;
        // Both addresses carry the same offset: unit 3 gives linear 0x40001800 and physical
        // 0x00101800.
        linear = kLinearBase + start * kDmaUnitSize;
        physical = kPhysicalBase + start * kDmaUnitSize;
        return true;
    }
    return false;
}

bool DmaArena::free(std::uint32_t linear)
{
    std::lock_guard lock(mutex_);
    // With the refusal set, the run stays allocated and nothing changes.
    return !freeRefused_ && freeLocked(linear);
}

void DmaArena::release(std::uint32_t linear)
{
    std::lock_guard lock(mutex_);
    freeLocked(linear);
}

bool DmaArena::freeLocked(std::uint32_t linear)
{
    // Checked before the subtraction, which would wrap for a lower address.
    if (linear < kLinearBase) return false;
    const std::uint32_t offset = linear - kLinearBase;
    if (offset % kDmaUnitSize != 0) return false;
    const std::uint32_t start = offset / kDmaUnitSize;
    // Only a run's first unit holds its own index plus one. In a run starting at unit 3, unit 4
    // also holds 4, not 5, so freeing from the middle fails, as does freeing twice, because a free
    // unit holds 0.
    if (start >= units_ || runOf_[start].load() != start + 1) return false;
    for (std::uint32_t i = start; i < start + runLength_[start]; ++i) runOf_[i].store(0);
    runLength_[start] = 0;
    return true;
}

// Takes no lock, so a count made during an allocation or free may include only part of that run.
std::size_t DmaArena::unitsInUse() const
{
    std::size_t n = 0;
    for (std::uint32_t i = 0; i < units_; ++i) n += runOf_[i].load() != 0 ? 1 : 0;
    return n;
}

bool DmaArena::locate(std::uint32_t base, std::uint32_t address, std::size_t length,
                      std::size_t& offset) const
{
    if (address < base) return false;
    const std::uint64_t start = address - base;
    // Summed in 64 bits, because a 32-bit sum near the top of the address space could wrap and
    // pass the bound.
    const std::uint64_t end = start + length;
    if (end > static_cast<std::uint64_t>(units_) * kDmaUnitSize) return false;
    // The last byte decides the last unit: 4 bytes at offset 2044 end at 2048, but their last byte
    // is 2047, so only unit 0 is checked.
    const std::uint64_t last = length == 0 ? start : end - 1;
    for (std::uint64_t unit = start / kDmaUnitSize; unit <= last / kDmaUnitSize; ++unit) {
        // Pairs with the release store in allocate. Units need only be in use, so a range may run
        // from one run into the next.
        if (runOf_[unit].load(std::memory_order_acquire) == 0) return false;
    }
    offset = static_cast<std::size_t>(start);
    return true;
}

bool DmaArena::View::load32(std::uint32_t address, std::uint32_t& value)
{
    std::size_t offset = 0;
    // The atomic access needs an aligned word, and the word index offset / 4 is exact only for
    // one.
    if (address % 4 != 0 || !arena_.locate(base_, address, 4, offset)) return false;
    value = std::atomic_ref<std::uint32_t>(arena_.words_[offset / 4]).load(std::memory_order_acquire);
    return true;
}

bool DmaArena::View::store32(std::uint32_t address, std::uint32_t value)
{
    std::size_t offset = 0;
    if (address % 4 != 0 || !arena_.locate(base_, address, 4, offset)) return false;
    std::atomic_ref<std::uint32_t>(arena_.words_[offset / 4]).store(value, std::memory_order_release);
    // Counted after the word is stored, so a program that sees the new count also finds the new
    // word. Stores through the linear view are not counted.
    if (base_ == kPhysicalBase) arena_.deviceStored();
    return true;
}

std::uint32_t DmaArena::View::deviceStores() const { return arena_.deviceStores_.load(); }

void DmaArena::View::waitForDeviceStore(std::uint32_t seen, std::chrono::microseconds bound)
{
    if (DeviceStoreWaits* waits = arena_.storeWaits_.load()) {
        waits->waitForStore(seen, bound);
    } else {
        arena_.waitForDeviceStore(seen, bound);
    }
}

void DmaArena::deviceStored()
{
    deviceStores_.fetch_add(1);
    if (DeviceStoreWaits* waits = storeWaits_.load()) waits->deviceStored();
    // The count is raised before the waiters are read, the reverse of the order in
    // waitForDeviceStore, so one side always notices the other. With no waiters the system call is
    // saved.
    if (storeWaiters_.load() != 0) {
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&deviceStores_), FUTEX_WAKE_PRIVATE, INT_MAX,
                  nullptr, nullptr, 0);
    }
}

void DmaArena::waitForDeviceStore(std::uint32_t seen, std::chrono::microseconds bound)
{
    // Counted as a waiter before the count is looked at again, so a store in between either
    // shows in the count or wakes the futex.
    storeWaiters_.fetch_add(1);
    if (deviceStores_.load() == seen) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound);
        // The nanosecond field must stay below one second: 1,500,000 microseconds become 1 s and
        // 500,000,000 ns. The kernel compares the count with seen again before sleeping, and the
        // wait may end early, so callers must look at memory again.
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(bound - seconds).count())};
        ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&deviceStores_), FUTEX_WAIT_PRIVATE, seen,
                  &timeout, nullptr, 0);
    }
    storeWaiters_.fetch_sub(1);
}

bool DmaArena::View::read(std::uint32_t address, std::span<std::uint8_t> out)
{
    std::size_t offset = 0;
    if (!arena_.locate(base_, address, out.size(), offset)) return false;
    // An empty span may have a null data pointer, which memcpy must not be given.
    if (out.empty()) return true;
    std::memcpy(out.data(), reinterpret_cast<const std::uint8_t*>(arena_.words_.get()) + offset,
                out.size());
    return true;
}

// Plain bytes, neither atomic nor counted as a device store even through the physical view. A word
// written afterwards with store32 is what publishes them and wakes a waiting program.
bool DmaArena::View::write(std::uint32_t address, std::span<const std::uint8_t> in)
{
    std::size_t offset = 0;
    if (!arena_.locate(base_, address, in.size(), offset)) return false;
    if (in.empty()) return true;
    std::memcpy(reinterpret_cast<std::uint8_t*>(arena_.words_.get()) + offset, in.data(),
                in.size());
    return true;
}

}  // namespace drivers
