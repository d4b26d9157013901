// CAdapter's driver part: loading `ovnic`, the NDIS adapter list, ports, NDIS stop and
// restart, DMA memory.
#include <algorithm>
#include <cstring>

#include "diag/adapter.h"
#include "drivers/ovnic.h"
#include "platform/le_bytes.h"

namespace diag {

using namespace drivers;

// The returned byte count is dropped; callers judge by the result or by what the reply buffer
// holds. Many pass one buffer as both input and output, so the reply overwrites the request.
bool CAdapter::control(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    std::uint32_t returned = 0;
    return deviceIoControl(driver_, code, in, out, returned);
}

// True means that the device was opened. Whether the driver also accepted OVNIC_OPEN is kept in
// openResult_, and the NDIS list is read only if it did.
bool CAdapter::OpenAdapterDriver()
{
    std::uint32_t lastError = 0;
    driver_ = openDevice(kOvnicDeviceName, lastError);
    if (!driver_) {
        // The device entry is removed on this one error, but the call still fails and does not try
        // again.
        if (lastError == kErrorNotSupported) deleteDevice(kOvnicDeviceName);
        return false;
    }
    openResult_ = control(OVNIC_OPEN, {}, {});
    if (openResult_) {
        const std::uint8_t count = GetNdisAdapterCount();
        if (count > 0) ReadNdisAdapterInfo(count);
    }
    return true;
}

std::uint8_t CAdapter::GetNdisAdapterCount()
{
    control(OVNIC_GET_ADAPTER_COUNT, countReply_, countReply_);
    return countReply_[0];
}

void CAdapter::ReadNdisAdapterInfo(std::uint8_t count)
{
    // The list holds at most kMaxNdisAdapters blocks; further adapters are not listed.
    const int listed = std::min<int>(count, kMaxNdisAdapters);
    for (int i = 0; i < listed; ++i) {
        auto block = std::make_unique<NdisAdapterInfo>();
        block->fill(0);
        SelectNdisAdapter(static_cast<std::uint16_t>(i));
        const std::span<std::uint8_t> info(block->data(), kAdapterInfoSize);
        control(OVNIC_GET_ADAPTER_INFO, info, info);
        std::array<std::uint8_t, kOidRequestSize> request{};
        platform::putLe32(request, 0, OID_802_3_PERMANENT_ADDRESS);
        platform::putLe32(request, 4, 6);
        control(OVNIC_QUERY_OID, request, request);
        std::copy(request.begin() + 8, request.begin() + 14, block->begin() + 10);
        ndisBlocks_[static_cast<std::size_t>(i)] = std::move(block);
    }
}

void CAdapter::SelectNdisAdapter(std::uint16_t index)
{
    // The index goes low byte first: 0x0102 is sent as 02 01.
    std::array<std::uint8_t, 2> buffer{static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)};
    control(OVNIC_SELECT_ADAPTER, buffer, buffer);
}

std::uint32_t CAdapter::ReadIoPort(std::uint32_t port)
{
    // The port buffers are passed with their real sizes, so the driver never reads or writes
    // beyond them; a failed read leaves the previous value.
    std::array<std::uint8_t, kPortReadSize> in{};
    platform::putLe32(in, 0, port);
    std::array<std::uint8_t, kPortReadSize> out{};
    if (control(OVNIC_READ_PORT, in, out)) lastPortValue_ = platform::getLe32(out, 0);
    return lastPortValue_;
}

bool CAdapter::WriteIoPort(std::uint32_t port, std::uint32_t value)
{
    std::array<std::uint8_t, kPortWriteSize> in{};
    platform::putLe32(in, 0, port);
    platform::putLe32(in, 4, value);
    return control(OVNIC_WRITE_PORT, in, {});
}

bool CAdapter::StopNdisDriver()
{
    std::array<std::uint8_t, kOidRequestSize> request{};
    platform::putLe32(request, 0, kOidStopNdisDriver);
    platform::putLe32(request, 4, 6);
    control(OVNIC_SET_OID, request, request);
    return platform::getLe32(request, 8) == kNdisSuccessMarker;
}

bool CAdapter::RestartNdisDriver()
{
    std::array<std::uint8_t, kOidRequestSize> request{};
    platform::putLe32(request, 0, kOidRestartNdisDriver);
    platform::putLe32(request, 4, 6);
    control(OVNIC_SET_OID, request, request);
    return platform::getLe32(request, 8) == kNdisSuccessMarker;
}

std::uint32_t CAdapter::AllocDmaMemory(std::uint32_t units, std::uint32_t* physical)
{
    std::array<std::uint8_t, kDmaAllocSize> request{};
    platform::putLe32(request, 0, units);
    control(OVNIC_ALLOC_DMA, request, request);
    if (physical != nullptr) *physical = platform::getLe32(request, 8);
    return platform::getLe32(request, 4);
}

bool CAdapter::FreeDmaMemory(std::uint32_t linear)
{
    std::array<std::uint8_t, kDmaFreeSize> request{};
    platform::putLe32(request, 0, linear);
    control(OVNIC_FREE_DMA, request, request);
    return platform::getLe32(request, 0) == 0;
}

// Also run by the destructor. Pointers obtained from ndisAdapterInfo are invalid afterwards, since
// the blocks are deleted here.
void CAdapter::CloseAdapterDriver()
{
    driver_.close();
    for (auto& block : ndisBlocks_) block.reset();
}

int CAdapter::ndisAdapterBlocks() const
{
    return static_cast<int>(std::count_if(ndisBlocks_.begin(), ndisBlocks_.end(),
                                          [](const auto& b) { return b != nullptr; }));
}

// The block stays owned by the adapter. Null means an index out of range or a slot that was not
// filled.
const NdisAdapterInfo* CAdapter::ndisAdapterInfo(int index) const
{
    if (index < 0 || index >= kMaxNdisAdapters) return nullptr;
    return ndisBlocks_[static_cast<std::size_t>(index)].get();
}

}  // namespace diag
