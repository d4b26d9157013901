// The adapter's NDIS driver as the machine runs it: its bound adapters, their standard OIDs,
// the address filters it loads, and its private stop and restart.
#include "ndis_driver.h"

#include <cstring>
#include <string_view>

#include "adapter_chip.h"
#include "drivers/ovnic.h"

namespace drivers {

namespace {

// Answers for a list of adapters fixed at construction, each addressed by its index in that list;
// the only member that changes afterwards is the running flag. The constructor loads the chips'
// filters, so the chips must already know their station addresses. A query builds its answer
// little-endian in a local buffer, reading the chip when the value depends on it, and copies it
// out only if it fits. The mutex guards the flag and the private sets; queries take no lock and
// answer whether or not the driver is running.
constexpr std::string_view kDescription = "ORVA OV5120 PCI Fast Ethernet Adapter";
constexpr std::uint32_t kVendorDriverVersion = 0x00010203;
constexpr std::uint16_t kNdisVersion = 0x0310;
constexpr std::uint32_t kIrq = 11;

void put16(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

NdisDriver::NdisDriver(std::vector<NdisAdapter> adapters, const SimSettings& settings)
    : adapters_(std::move(adapters)), settings_(settings)
{
    loadFilters();
}

bool NdisDriver::running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

std::array<MacAddress, 16> NdisDriver::filterFor(const MacAddress& station)
{
    std::array<MacAddress, 16> filter{};
    // Slots 0 and 4 to 15 keep the station's own address, so the spare entries let no further
    // address through.
    filter.fill(station);
    filter[1] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    filter[2] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x01};  // all-hosts multicast
    filter[3] = {0x09, 0x00, 0x2B, 0x00, 0x00, 0x0F};
    return filter;
}

// Takes no lock itself: setOid calls it with mutex_ held, and that mutex is not recursive.
void NdisDriver::loadFilters()
{
    for (const NdisAdapter& a : adapters_) a.chip->loadPerfectFilter(filterFor(a.chip->stationAddress()));
}

bool NdisDriver::adapterInfo(std::size_t index, std::span<std::uint8_t, 10> out) const
{
    if (index >= adapters_.size()) return false;
    const NdisAdapter& a = adapters_[index];
    put16(out, 0, a.chip->ioBase());
    out[2] = static_cast<std::uint8_t>(kIrq);
    out[3] = a.bus;
    out[4] = a.device;
    out[5] = a.chip->revision();
    put16(out, 6, kOv5120DeviceId);
    put16(out, 8, kOrvaVendorId);
    return true;
}

std::uint32_t NdisDriver::queryOid(std::size_t index, std::uint32_t oid,
                                   std::span<std::uint8_t> out, std::uint32_t& written) const
{
    written = 0;
    if (index >= adapters_.size()) return kNdisStatusInvalidAdapter;
    AdapterChip& chip = *adapters_[index].chip;
    std::uint8_t data[64] = {};
    std::uint32_t length = 4;
    // Stores the low byte first whatever the host's byte order: 0x00010203 becomes 03 02 01 00.
    auto word = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    switch (oid) {
    case OID_802_3_PERMANENT_ADDRESS:
    case OID_802_3_CURRENT_ADDRESS: {
        const MacAddress mac = chip.stationAddress();
        std::memcpy(data, mac.data(), 6);
        length = 6;
        break;
    }
    case OID_GEN_MAXIMUM_FRAME_SIZE: word(1500); break;
    // A 100 Mbit/s link reports 100 * 10000 = 1000000.
    case OID_GEN_LINK_SPEED: word(chip.linkSpeedMbps() * 10000); break;  // units of 100 bit/s
    case OID_GEN_VENDOR_ID: word(0x00400500); break;
    case OID_GEN_VENDOR_DESCRIPTION:
        std::memcpy(data, kDescription.data(), kDescription.size());
        // The extra byte is the terminating NUL, which the zeroed buffer already holds; a longer
        // description must still fit the 64 bytes with it.
        length = static_cast<std::uint32_t>(kDescription.size() + 1);
        break;
    case OID_GEN_DRIVER_VERSION:
        data[0] = static_cast<std::uint8_t>(kNdisVersion);
        data[1] = static_cast<std::uint8_t>(kNdisVersion >> 8);
        length = 2;
        break;
    // In NDIS 0 means connected and 1 disconnected, hence the inverted look.
    case OID_GEN_MEDIA_CONNECT_STATUS: word(chip.linkUp() ? 0 : 1); break;
    case OID_GEN_VENDOR_DRIVER_VERSION: word(kVendorDriverVersion); break;
    case OID_GEN_XMIT_OK: word(static_cast<std::uint32_t>(chip.framesTransmitted())); break;
    case OID_GEN_RCV_OK: word(static_cast<std::uint32_t>(chip.framesReceived())); break;
    case OID_GEN_XMIT_ERROR:
    case OID_GEN_RCV_ERROR:
    case OID_GEN_RCV_NO_BUFFER: word(0); break;
    case OID_GEN_DIRECTED_BYTES_RCV:
        word(static_cast<std::uint32_t>(chip.receiveCounters().directedBytes));
        break;
    case OID_GEN_RCV_CRC_ERROR: word(chip.receiveCounters().crcErrors); break;
    case OID_802_3_RCV_OVERRUN: word(chip.receiveCounters().overruns); break;
    case OID_802_3_XMIT_UNDERRUN: word(0); break;  // transmit data always comes in time
    default:
        return kNdisStatusNotSupported;
    }
    // Set before the size check, so a caller whose buffer is too short learns the length it needs;
    // its buffer is left untouched.
    written = length;
    if (out.size() < length) return kNdisStatusBufferTooShort;
    std::memcpy(out.data(), data, length);
    return kNdisStatusSuccess;
}

// The index is only checked for range: stop and restart act on the whole driver, whichever adapter
// is named. Any other OID is refused.
bool NdisDriver::setOid(std::size_t index, std::uint32_t oid)
{
    if (index >= adapters_.size()) return false;
    std::lock_guard lock(mutex_);
    if (oid == kOidStopNdisDriver) {
        if (settings_.ndisStopRefused) return false;
        running_ = false;
        return true;
    }
    if (oid == kOidRestartNdisDriver) {
        running_ = true;
        // A restart replaces whatever filters the chips were given in the meantime, on all
        // adapters.
        loadFilters();
        return true;
    }
    return false;
}

}  // namespace drivers
