// The diagnostic program's driver `ovnic`: its device name, request codes, the NDIS OIDs it
// passes on and the values its replies carry.
#pragma once

#include <cstdint>

namespace drivers {

inline constexpr const char* kOvnicDeviceName = "\\\\.\\OVNIC.VXD";

inline constexpr std::uint32_t OVNIC_QUERY_OID = 0x8001;
inline constexpr std::uint32_t OVNIC_SET_OID = 0x8002;
inline constexpr std::uint32_t OVNIC_GET_ADAPTER_INFO = 0x8003;
inline constexpr std::uint32_t OVNIC_SELECT_ADAPTER = 0x8006;
inline constexpr std::uint32_t OVNIC_READ_PORT = 0x8007;
inline constexpr std::uint32_t OVNIC_WRITE_PORT = 0x8008;
inline constexpr std::uint32_t OVNIC_OPEN = 0x800B;
inline constexpr std::uint32_t OVNIC_GET_ADAPTER_COUNT = 0x800C;
inline constexpr std::uint32_t OVNIC_ALLOC_DMA = 0x8012;
inline constexpr std::uint32_t OVNIC_FREE_DMA = 0x8013;

// Buffer sizes of the requests.
inline constexpr std::uint32_t kOidRequestSize = 16;      // {u32 OID, u32 length, data[8]}
inline constexpr std::uint32_t kAdapterInfoSize = 10;     // the adapter-info reply
inline constexpr std::uint32_t kAdapterCountSize = 11;    // byte 0: NDIS-bound adapters
inline constexpr std::uint32_t kPortReadSize = 4;         // {u32 port} in, u32 value out
inline constexpr std::uint32_t kPortWriteSize = 8;        // {u32 port, u32 value}
inline constexpr std::uint32_t kDmaAllocSize = 12;        // {u32 units, u32 linear, u32 physical}
inline constexpr std::uint32_t kDmaFreeSize = 4;          // {u32 linear}, 0 written back when freed

// Private OIDs of the adapter's NDIS driver, sent with OVNIC_SET_OID.
inline constexpr std::uint32_t kOidStopNdisDriver = 0xD0000001;
inline constexpr std::uint32_t kOidRestartNdisDriver = 0xD0000002;
// What the NDIS driver writes into the reply word of a set request that it carried out.
inline constexpr std::uint32_t kNdisSuccessMarker = 0x4E444953;

// The adapter maker's PCI identifiers.
inline constexpr std::uint16_t kOrvaVendorId = 0x4F56;
inline constexpr std::uint16_t kOv5120DeviceId = 0x5120;

// Standard NDIS OIDs the stand-in answers.
inline constexpr std::uint32_t OID_GEN_MAXIMUM_FRAME_SIZE = 0x00010106;
inline constexpr std::uint32_t OID_GEN_LINK_SPEED = 0x00010107;
inline constexpr std::uint32_t OID_GEN_VENDOR_ID = 0x0001010C;
inline constexpr std::uint32_t OID_GEN_VENDOR_DESCRIPTION = 0x0001010D;
inline constexpr std::uint32_t OID_GEN_DRIVER_VERSION = 0x00010110;
inline constexpr std::uint32_t OID_GEN_MEDIA_CONNECT_STATUS = 0x00010114;
inline constexpr std::uint32_t OID_GEN_VENDOR_DRIVER_VERSION = 0x00010116;
inline constexpr std::uint32_t OID_GEN_XMIT_OK = 0x00020101;
inline constexpr std::uint32_t OID_GEN_RCV_OK = 0x00020102;
inline constexpr std::uint32_t OID_GEN_XMIT_ERROR = 0x00020103;
inline constexpr std::uint32_t OID_GEN_RCV_ERROR = 0x00020104;
inline constexpr std::uint32_t OID_GEN_RCV_NO_BUFFER = 0x00020105;
inline constexpr std::uint32_t OID_GEN_DIRECTED_BYTES_RCV = 0x00020207;
inline constexpr std::uint32_t OID_GEN_RCV_CRC_ERROR = 0x0002020D;
inline constexpr std::uint32_t OID_802_3_PERMANENT_ADDRESS = 0x01010101;
inline constexpr std::uint32_t OID_802_3_CURRENT_ADDRESS = 0x01010102;
inline constexpr std::uint32_t OID_802_3_RCV_OVERRUN = 0x01020203;
inline constexpr std::uint32_t OID_802_3_XMIT_UNDERRUN = 0x01020204;

}  // namespace drivers
