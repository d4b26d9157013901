// The network device class of the registry: what Windows' own set-up of a network adapter left
// behind, one numbered key per adapter below "System\CurrentControlSet\Services\Class\Net"
// ("...\Net\0000", "...\Net\0001", ...), each naming the adapter's NDIS driver file in its
// "DeviceVxDs" value. Programs that look for the adapters read the keys in number order and
// stop at the first number that has none.
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace platform {

inline constexpr std::string_view kNetClassKey = "System\\CurrentControlSet\\Services\\Class\\Net";
inline constexpr std::string_view kDeviceVxDsValue = "DeviceVxDs";
inline constexpr unsigned kLastNetClassNumber = 9999;

// The numbered key of an adapter ("...\Net\0007").
std::string netClassKey(unsigned number);

// Makes the keys of `count` adapters (0000 to count - 1), each with "DeviceVxDs" = driverFile,
// and removes the numbered keys that follow them, so that exactly `count` adapters are found.
// False with a message when the registry refuses a change.
bool writeNetAdapterKeys(Registry& registry, unsigned count, std::string_view driverFile, std::string& error);

}  // namespace platform
