// The in-process `dyovdmi` driver: the agent's adapter list and selection, NDIS queries of the
// selected adapter and the driver's text.
#include "dyovdmi_driver.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>

#include "drivers/dyovdmi.h"
#include "platform/le_bytes.h"
#include "driver_load.h"
#include "sim_host_parts.h"

namespace drivers {

namespace {

// Answers the agent's requests over the simulated machine's NDIS driver. The agent sets its
// adapter list first, which fixes how many rows are served, may then select a row, and queries
// OIDs of the selected one; the driver text needs neither step. control copies the input and holds
// mutex_ for the whole request, so the private methods may write out freely and share served_ and
// selected_ without locking.
class DyovdmiDriver final : public DeviceDriver {
public:
    // Members are initialised in declaration order, so host_ must stay declared before parts_,
    // which is reached through it once the parameter has been moved from.
    explicit DyovdmiDriver(std::shared_ptr<SimHost> host) : host_(std::move(host)), parts_(host_->parts()) {}

    bool control(std::uint32_t code, std::span<const std::uint8_t> in,
                 std::span<std::uint8_t> out, std::uint32_t& bytesReturned) override
    {
        bytesReturned = 0;
        // Every input is taken whole before any output is written (the buffers may be one).
        std::array<std::uint8_t, kDyovdmiDataRequestSize> input{};
        // Input beyond the largest request, 71 bytes, is ignored; each handler checks the size it
        // needs itself.
        const std::size_t inSize = std::min(in.size(), input.size());
        if (inSize > 0) std::memcpy(input.data(), in.data(), inSize);
        const std::span<const std::uint8_t> arg(input.data(), inSize);
        std::lock_guard lock(mutex_);
        switch (code) {
        case DYOVDMI_SET_ADAPTER_LIST: return setAdapterList(arg, out, bytesReturned);
        case DYOVDMI_SELECT_ADAPTER: return selectAdapter(arg);
        case DYOVDMI_QUERY_OID: return queryOid(arg, out, bytesReturned);
        case DYOVDMI_GET_DRIVER_TEXT: return driverText(arg, out, bytesReturned);
        default: return false;
        }
    }

private:
    // A machine without an NDIS driver counts as having no adapters.
    std::size_t ndisCount() const { return parts_.ndis ? parts_.ndis->adapterCount() : 0; }

    bool setAdapterList(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                        std::uint32_t& returned)
    {
        if (in.size() < kDyovdmiListRequestSize || out.size() < kDyovdmiListRequestSize) return false;
        const std::size_t asked = std::min<std::size_t>(in[0], kDyovdmiMaxAdapters);
        // A request for 3 adapters on a machine with 2 serves 2, and byte 0 of the answer says so.
        served_ = std::min(asked, ndisCount());
        // A new list may be shorter, so an earlier selection is dropped in favour of row 0.
        selected_ = 0;
        std::fill(out.begin(), out.begin() + kDyovdmiListRequestSize, std::uint8_t{0});
        out[0] = static_cast<std::uint8_t>(served_);
        returned = kDyovdmiListRequestSize;
        return true;
    }

    bool selectAdapter(std::span<const std::uint8_t> in)
    {
        // Until a list has been set served_ is 0, and every row is refused.
        if (in.empty() || in[0] >= served_) return false;
        selected_ = in[0];
        return true;
    }

    bool queryOid(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (in.size() < kDyovdmiOidDataOffset || out.size() < kDyovdmiOidDataOffset) return false;
        const std::uint32_t oid = platform::getLe32(in, 0);
        const std::size_t room = out.size() - kDyovdmiOidDataOffset;
        // The caller's length is cut to what fits: a 71-byte buffer has room for 63 bytes of data,
        // so the usual 60 stands.
        const std::size_t length = std::min<std::size_t>(platform::getLe32(in, 4), room);
        std::span<std::uint8_t> data = out.subspan(kDyovdmiOidDataOffset, length);
        // Cleared ahead of the checks below, so a query refused there leaves zeros in the data
        // area and not old bytes.
        std::fill(data.begin(), data.end(), std::uint8_t{0});
        // Row 0 is selected from the start, but without a served adapter it still fails here.
        if (selected_ >= served_ || !parts_.ndis) return false;
        std::uint32_t written = 0;
        if (parts_.ndis->queryOid(selected_, oid, data, written) != kNdisStatusSuccess) {
            // Drops whatever a failed query had already written.
            std::fill(data.begin(), data.end(), std::uint8_t{0});
            return false;
        }
        platform::putLe32(out, 0, oid);
        platform::putLe32(out, 4, written);
        // Counts the header too: 6 bytes of data return 14.
        returned = static_cast<std::uint32_t>(kDyovdmiOidDataOffset + written);
        return true;
    }

    bool driverText(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint32_t& returned)
    {
        if (in.size() < kDyovdmiOidDataOffset || out.empty()) return false;
        const std::size_t room = std::min<std::size_t>(platform::getLe32(in, 4), out.size());
        // Without this, room - 1 would wrap to a huge number.
        if (room == 0) return false;
        // One byte is held back for the terminator, which the fill below supplies. With room for
        // 60, all 37 characters fit and 38 is returned; with room for 10, the text is cut to 9.
        const std::size_t n = std::min(kDyovdmiDriverText.size(), room - 1);
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(room), std::uint8_t{0});
        std::memcpy(out.data(), kDyovdmiDriverText.data(), n);
        returned = static_cast<std::uint32_t>(n + 1);
        return true;
    }

    std::shared_ptr<SimHost> host_;
    SimHost::Parts& parts_;
    std::mutex mutex_;
    std::size_t served_ = 0;
    std::size_t selected_ = 0;
};

}  // namespace

std::unique_ptr<DeviceDriver> loadDyovdmiDriver(std::uint32_t& lastError, bool& noInterface)
{
    std::shared_ptr<SimHost> host = hostForDriverLoad(lastError, noInterface);
    // hostForDriverLoad has already set lastError and noInterface.
    if (!host) return nullptr;
    return std::make_unique<DyovdmiDriver>(std::move(host));
}

DeviceHandle openDyovdmiDevice(std::string_view name, std::uint32_t& lastError)
{
    return openDevice(name, lastError);
}

}  // namespace drivers
