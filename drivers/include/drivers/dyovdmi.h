// The adapter agent's driver `dyovdmi`: its device name, request codes and buffer layouts. The
// driver serves the adapters that the agent names in its adapter list, in that order, over the
// adapter's NDIS driver; every request passes one buffer that is both input and output.
//
//   DYOVDMI_SET_ADAPTER_LIST  43 bytes  in: byte 0 adapter count, bytes 1..count key numbers
//                                       out: byte 0 the number of adapters the driver serves
//   DYOVDMI_SELECT_ADAPTER    43 bytes  in: byte 0 row (0-based); later requests concern it
//   DYOVDMI_QUERY_OID         71 bytes  in: u32 OID at 0, u32 data-area length (60) at 4
//                                       out: u32 OID at 0, u32 bytes of data at 4, data from 8
//   DYOVDMI_GET_DRIVER_TEXT   71 bytes  in: u32 data-area length (60) at 4
//                                       out: a NUL-terminated text from byte 0
// All numbers are little-endian.
#pragma once

#include <cstdint>
#include <string_view>

#include "drivers/device.h"
#include "drivers/ovnic.h"

namespace drivers {

inline constexpr const char* kDyovdmiDeviceName = "\\\\.\\DYOVDMI.VXD";

inline constexpr std::uint32_t DYOVDMI_QUERY_OID = 0x8001;
inline constexpr std::uint32_t DYOVDMI_GET_DRIVER_TEXT = 0x8003;
inline constexpr std::uint32_t DYOVDMI_SET_ADAPTER_LIST = 0x8004;
inline constexpr std::uint32_t DYOVDMI_SELECT_ADAPTER = 0x8006;

inline constexpr std::uint32_t kDyovdmiListRequestSize = 43;  // adapter list, selection
inline constexpr std::uint32_t kDyovdmiDataRequestSize = 71;  // OID queries, driver text
inline constexpr std::uint32_t kDyovdmiDataAreaSize = 60;
inline constexpr std::uint32_t kDyovdmiOidDataOffset = 8;
inline constexpr std::uint32_t kDyovdmiMaxAdapters = kDyovdmiListRequestSize - 1;


// The text DYOVDMI_GET_DRIVER_TEXT answers.
inline constexpr std::string_view kDyovdmiDriverText = "ORVA OV5120 Fast Ethernet NDIS Driver";

// Opens a device name as openDevice does (the device table lists the `dyovdmi` driver).
DeviceHandle openDyovdmiDevice(std::string_view name, std::uint32_t& lastError);

}  // namespace drivers
