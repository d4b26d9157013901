// The Ethernet frame check sequence (CRC-32, reflected, polynomial 0xEDB88320).
#pragma once

#include <cstdint>
#include <span>

namespace drivers {

std::uint32_t ethernetCrc(std::span<const std::uint8_t> bytes);

}  // namespace drivers
