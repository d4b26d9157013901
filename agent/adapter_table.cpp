// The adapter table from the registry's network device class keys.
#include <algorithm>
#include <cstring>

#include "agent/adapter_access.h"
#include "platform/net_class.h"
#include "platform/registry.h"

namespace agent {

namespace {

constexpr std::uint32_t kValueBufferSize = 80;

}  // namespace

std::int32_t ReadRegistryValue(std::string_view keyPath, std::string_view valueName,
                               std::uint8_t* buffer, std::uint32_t& size)
{
    const platform::Registry registry = platform::Registry::openDefault();
    return static_cast<std::int32_t>(registry.queryValue(keyPath, valueName, nullptr, buffer, &size));
}

std::size_t EnumerateNetAdapters(AdapterTable& table)
{
    std::size_t found = 0;
    for (unsigned number = 0; number <= platform::kLastNetClassNumber && found < kMaxAdapters; ++number) {
        std::uint8_t buffer[kValueBufferSize] = {};
        std::uint32_t size = sizeof buffer;
        if (ReadRegistryValue(platform::netClassKey(number), platform::kDeviceVxDsValue, buffer, size) != 0) break;
        // The text up to its NUL, never beyond what was read.
        const std::size_t length = std::min<std::size_t>(size, sizeof buffer);
        const auto* end = std::find(buffer, buffer + length, std::uint8_t{0});
        table.deviceVxDs[found].assign(reinterpret_cast<const char*>(buffer),
                                       static_cast<std::size_t>(end - buffer));
        table.keyNumbers[found] = static_cast<std::uint8_t>(number);
        ++found;
    }
    table.count = static_cast<std::uint8_t>(found);
    return found;
}

}  // namespace agent
