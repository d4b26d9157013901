// The agent's access to its adapters: the adapter table built from the network device class
// keys of the registry, and the requests of the `dyovdmi` driver.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/device.h"

namespace agent {

// The adapters the table can hold; rows beyond it are not served.
inline constexpr std::size_t kMaxAdapters = 9;
inline constexpr std::size_t kKeyNumberSlots = 11;

// Entry i describes the adapter of row i (0-based); its DMI key is i + 1.
struct AdapterTable {
    std::uint8_t count = 0;
    std::array<std::uint8_t, kKeyNumberSlots> keyNumbers{};
    std::array<std::string, kMaxAdapters> deviceVxDs;  // each row's "DeviceVxDs" value
};

// One driver request: a zero-filled buffer passed as both input and output.
struct DriverRequest {
    std::vector<std::uint8_t> buffer;
    std::uint32_t size = 0;
    bool result = false;  // the driver call succeeded
};

// A request whose buffer holds n + 11 bytes.
DriverRequest AllocDriverRequest(std::uint32_t n);

// Reads a value of a key under HKEY_LOCAL_MACHINE into buffer; size holds the buffer's size on
// entry and the value's size on return. 0 or the registry's error.
std::int32_t ReadRegistryValue(std::string_view keyPath, std::string_view valueName,
                               std::uint8_t* buffer, std::uint32_t& size);

// Fills the table from the network device class keys (platform/net_class.h) that hold
// "DeviceVxDs", "...\Net\0000" onwards (at most kMaxAdapters); returns the number found.
std::size_t EnumerateNetAdapters(AdapterTable& table);

// Opens "\\.\DYOVDMI.VXD" and sends it the table's adapter list; true when opened. A driver that
// loaded without an interface is unloaded again by deleting its name. When the open failed
// because the simulated machine's settings are faulty, cause (if given) gets the simulator's
// own message; otherwise it is left empty.
bool OpenInstrumentationDriver(drivers::DeviceHandle& driver, AdapterTable& table, std::string* cause = nullptr);
// DYOVDMI_SET_ADAPTER_LIST; a driver that serves fewer adapters lowers the table's count.
void SendAdapterList(const drivers::DeviceHandle& driver, AdapterTable& table);
// DYOVDMI_SELECT_ADAPTER; false when the driver refused the row.
bool SelectAdapter(const drivers::DeviceHandle& driver, std::uint8_t row);
void SendDriverRequest(const drivers::DeviceHandle& driver, DriverRequest& request, std::uint32_t code);

// DYOVDMI_QUERY_OID on the selected adapter; the data stands from byte 8 (zero when the driver
// does not answer the OID).
DriverRequest QueryOid(const drivers::DeviceHandle& driver, std::uint32_t oid);
// The u32 at byte 8 of a query.
std::uint32_t OidWord(const DriverRequest& request);
// The NUL-terminated text at an offset of the buffer, never read beyond its end.
std::string RequestText(const DriverRequest& request, std::size_t offset);

// Writes the 6 address bytes at 8 to 13 as "00:40:05:51:20:01" and a NUL at the buffer's start.
void FormatMacAddress(DriverRequest& request);
char HexDigit(unsigned nibble);

// The file that a row's "DeviceVxDs" value names in the system folder of `windir`; "" when the
// value is not a plain file name.
std::string BuildDriverFilePath(const AdapterTable& table, std::uint8_t row);

// Writes hex digits of value into a "...   .  " template (see the version attributes).
void FormatVersionDigits(std::string& versionTemplate, std::uint32_t value);

}  // namespace agent
