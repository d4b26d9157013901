// Little-endian words in byte buffers.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

inline std::uint32_t getLe32(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline void putLe32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace platform
