// The in-process `ovnic` driver: port reads and writes, DMA memory from the arena, and the NDIS
// driver's adapter list, queries and private sets.
#include "ovnic_driver.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/ovnic.h"
#include "platform/le_bytes.h"
#include "driver_load.h"
#include "sim_host_parts.h"

namespace drivers {

namespace {

// Turns each device request into a call on the simulated machine's ports, DMA arena or NDIS
// driver. Requests enter through control, which copies the input, clears the returned count and
// passes both to one handler; a handler checks the buffer sizes before it acts. Two things are
// kept between requests: the adapter chosen by the select request, which later OID and
// adapter-info requests use, and the list of DMA blocks this instance allocated. The destructor
// gives back the blocks still on that list, and the shared host keeps the machine alive until
// then.
class OvnicDriver final : public DeviceDriver {
public:
    explicit OvnicDriver(std::shared_ptr<SimHost> host) : host_(std::move(host)), parts_(host_->parts()) {}

    ~OvnicDriver() override
    {
        for (std::uint32_t linear : allocations_) parts_.arena.release(linear);
    }

    bool control(std::uint32_t code, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out, std::uint32_t& bytesReturned) override
    {
        bytesReturned = 0;
        // Every input is taken whole before any output is written (the buffers may be one).
        std::uint8_t input[16] = {};
        // Sixteen bytes hold the longest request, the OID one. The span below keeps the caller's
        // real length up to that, so a 4-byte input still fails a handler that needs 8.
        if (!in.empty()) std::memcpy(input, in.data(), std::min<std::size_t>(in.size(), sizeof input));
        const std::span<const std::uint8_t> arg(input, std::min<std::size_t>(in.size(), sizeof input));
        switch (code) {
        case OVNIC_QUERY_OID: return queryOid(arg, out, bytesReturned);
        case OVNIC_SET_OID: return setOid(arg, out, bytesReturned);
        case OVNIC_GET_ADAPTER_INFO: return adapterInfo(out, bytesReturned);
        case OVNIC_SELECT_ADAPTER: return selectAdapter(arg);
        case OVNIC_READ_PORT: return readPort(arg, out, bytesReturned);
        case OVNIC_WRITE_PORT: return writePort(arg);
        // Opening changes nothing here; the answer depends on the setting alone.
        case OVNIC_OPEN: return !host_->settings().driverOpenRefused;
        case OVNIC_GET_ADAPTER_COUNT: return adapterCount(out, bytesReturned);
        case OVNIC_ALLOC_DMA: return allocDma(arg, out, bytesReturned);
        case OVNIC_FREE_DMA: return freeDma(arg, out, bytesReturned);
        default: return false;
        }
    }

    // The memory belongs to the machine's arena, not to this object.
    DmaAccess* memory() override { return &parts_.arena.linear(); }

private:
    std::size_t ndisCount() const { return parts_.ndis ? parts_.ndis->adapterCount() : 0; }

    bool queryOid(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (in.size() < kOidRequestSize || out.size() < kOidRequestSize || !parts_.ndis) return false;
        const std::uint32_t oid = platform::getLe32(in, 0);
        // The length comes from the caller and is capped at the 8 data bytes of the request, so a
        // request for 100 bytes is treated as one for 8.
        const std::uint32_t length = std::min<std::uint32_t>(platform::getLe32(in, 4), 8);
        std::uint32_t written = 0;
        std::uint8_t data[8] = {};
        const std::uint32_t status = parts_.ndis->queryOid(selected_, oid, std::span(data, length), written);
        // An answer longer than the requested length fails here as well, with nothing written to
        // the output. On success written is at most length, which bounds the copy below.
        if (status != kNdisStatusSuccess) return false;
        platform::putLe32(out, 0, oid);
        platform::putLe32(out, 4, written);
        std::memcpy(out.data() + 8, data, written);
        returned = kOidRequestSize;
        return true;
    }

    // The request itself succeeds even when the set was refused or no NDIS driver is bound; the
    // caller must look at the reply word at offset 8, which holds the success marker or 0. The
    // rest of the reply echoes the input.
    bool setOid(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (in.size() < kOidRequestSize || out.size() < kOidRequestSize) return false;
        const std::uint32_t oid = platform::getLe32(in, 0);
        const bool done = parts_.ndis && parts_.ndis->setOid(selected_, oid);
        std::memcpy(out.data(), in.data(), kOidRequestSize);
        platform::putLe32(out, 8, done ? kNdisSuccessMarker : 0);
        returned = kOidRequestSize;
        return true;
    }

    bool adapterInfo(std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (out.size() < kAdapterInfoSize || !parts_.ndis) return false;
        if (!parts_.ndis->adapterInfo(selected_, out.first<kAdapterInfoSize>())) return false;
        returned = kAdapterInfoSize;
        return true;
    }

    bool selectAdapter(std::span<const std::uint8_t> in)
    {
        if (in.size() < 2) return false;
        // The index is 16 bits, low byte first: bytes 01 00 choose adapter 1. A refused index
        // leaves the earlier choice in force.
        const std::size_t index = static_cast<std::size_t>(in[0] | in[1] << 8);
        if (index >= ndisCount()) return false;
        selected_ = index;
        return true;
    }

    bool readPort(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (in.size() < kPortReadSize || out.size() < kPortReadSize) return false;
        platform::putLe32(out, 0, parts_.readPort(platform::getLe32(in, 0)));
        returned = kPortReadSize;
        return true;
    }

    bool writePort(std::span<const std::uint8_t> in)
    {
        if (in.size() < kPortWriteSize) return false;
        parts_.writePort(platform::getLe32(in, 0), platform::getLe32(in, 4));
        return true;
    }

    bool adapterCount(std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (out.size() < kAdapterCountSize) return false;
        std::fill(out.begin(), out.begin() + kAdapterCountSize, std::uint8_t{0});
        // Capped at 255 because a plain cast to one byte would turn 256 into 0.
        out[0] = static_cast<std::uint8_t>(std::min<std::size_t>(ndisCount(), 255));
        returned = kAdapterCountSize;
        return true;
    }

    bool allocDma(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (in.size() < kDmaAllocSize || out.size() < kDmaAllocSize) return false;
        const std::uint32_t units = platform::getLe32(in, 0);
        std::uint32_t linear = 0;
        std::uint32_t physical = 0;
        // On failure the reply is still written, with the units echoed and both addresses 0, and
        // the request returns false.
        const bool got = parts_.arena.allocate(units, linear, physical);
        platform::putLe32(out, 0, units);
        platform::putLe32(out, 4, got ? linear : 0);
        platform::putLe32(out, 8, got ? physical : 0);
        returned = kDmaAllocSize;
        // Recorded only on success; freeDma and the destructor rely on this list to know which
        // blocks are this instance's.
        if (got) allocations_.push_back(linear);
        return got;
    }

    bool freeDma(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (in.size() < kDmaFreeSize || out.size() < kDmaFreeSize) return false;
        const std::uint32_t linear = platform::getLe32(in, 0);
        // Only a block allocated through this instance can be freed, so an address from another
        // one, or a second free of the same block, never reaches the arena.
        const bool mine = std::find(allocations_.begin(), allocations_.end(), linear) != allocations_.end();
        const bool freed = mine && parts_.arena.free(linear);
        // If the arena refuses, the block stays on the list and the destructor still releases it.
        if (freed) allocations_.erase(std::find(allocations_.begin(), allocations_.end(), linear));
        // As with setOid, the outcome is in the reply and not in the return value: 0 when freed, 1
        // when not.
        platform::putLe32(out, 0, freed ? 0 : 1);
        returned = kDmaFreeSize;
        return true;
    }

    // Must stay declared before parts_, whose initializer reads through host_; members are
    // initialized in the order of declaration.
    std::shared_ptr<SimHost> host_;
    SimHost::Parts& parts_;
    // Adapter 0 until one is selected. With no adapters bound even 0 is out of range, and the NDIS
    // driver's own index checks refuse it.
    std::size_t selected_ = 0;
    std::vector<std::uint32_t> allocations_;
};

}  // namespace

// Each load makes a driver with its own adapter choice and DMA list on the host it is given;
// without a host it returns nullptr.
std::unique_ptr<DeviceDriver> loadOvnicDriver(std::uint32_t& lastError, bool& noInterface)
{
    std::shared_ptr<SimHost> host = hostForDriverLoad(lastError, noInterface);
    if (!host) return nullptr;
    return std::make_unique<OvnicDriver>(std::move(host));
}

}  // namespace drivers
