// The adapter's NDIS driver as the machine runs it: bound to the OV5120 adapters it found,
// it answers standard OIDs for each, loads its own address filter into each chip when bound
// and when restarted, and stops or restarts through its two private OIDs.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "drivers/sim_settings.h"

namespace drivers {

class AdapterChip;

// NDIS status values.
inline constexpr std::uint32_t kNdisStatusSuccess = 0x00000000;
inline constexpr std::uint32_t kNdisStatusNotSupported = 0xC00000BB;
inline constexpr std::uint32_t kNdisStatusBufferTooShort = 0xC0010016;
inline constexpr std::uint32_t kNdisStatusInvalidAdapter = 0xC0010007;

struct NdisAdapter {
    AdapterChip* chip = nullptr;
    std::uint8_t bus = 0;
    std::uint8_t device = 0;
};

class NdisDriver {
public:
    NdisDriver(std::vector<NdisAdapter> adapters, const SimSettings& settings);

    std::size_t adapterCount() const { return adapters_.size(); }
    bool running() const;

    // The 10-byte adapter-info reply: u16 I/O base, u8 interrupt line, u8 bus, u8 device,
    // u8 revision, u16 device id, u16 vendor id (all little-endian).
    bool adapterInfo(std::size_t index, std::span<std::uint8_t, 10> out) const;

    // Writes the OID's data into out; written tells its length (or the length needed).
    std::uint32_t queryOid(std::size_t index, std::uint32_t oid, std::span<std::uint8_t> out,
                           std::uint32_t& written) const;
    // Carries out a set; true (and the success marker in the reply) when it did.
    bool setOid(std::size_t index, std::uint32_t oid);

private:
    void loadFilters();
    static std::array<MacAddress, 16> filterFor(const MacAddress& station);

    std::vector<NdisAdapter> adapters_;
    const SimSettings settings_;
    mutable std::mutex mutex_;
    bool running_ = true;
};

}  // namespace drivers
