// DMA memory: an arena of fixed-size units that the simulated chip reaches by physical
// address and a program by linear address (a 32-bit handle into the arena, not a pointer).
// Every access is range-checked against the units that are allocated.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace drivers {

inline constexpr std::uint32_t kDmaUnitSize = 2048;

// Word and byte access to DMA memory by one kind of address. Word access is atomic (acquire on
// load, release on store), so descriptor ownership hands buffer contents over between the
// program and the chip; a false result means the range lies outside allocated memory.
class DmaAccess {
public:
    virtual ~DmaAccess() = default;
    virtual bool load32(std::uint32_t address, std::uint32_t& value) = 0;
    virtual bool store32(std::uint32_t address, std::uint32_t value) = 0;
    virtual bool read(std::uint32_t address, std::span<std::uint8_t> out) = 0;
    virtual bool write(std::uint32_t address, std::span<const std::uint8_t> in) = 0;

    // The device's word stores (a descriptor given back, a status written) counted as they
    // happen, so that a program with nothing to do sleeps until the device writes instead of
    // reading the same words again and again: read the count, look at the descriptors, and
    // when nothing has changed wait for the count to move on (at most bound).
    virtual std::uint32_t deviceStores() const = 0;
    virtual void waitForDeviceStore(std::uint32_t seen, std::chrono::microseconds bound) = 0;
};

}  // namespace drivers
