// The frame check sequence: the table-driven CRC against the plain bit-by-bit definition.
#include "crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace drivers {
namespace {

// Works straight from the reflected polynomial, lowest bit first and without a table, so it cannot
// repeat a wrong table entry.
std::uint32_t bitwiseCrc(std::span<const std::uint8_t> bytes)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

TEST(EthernetCrc, MatchesTheDefinitionForEveryLengthAndStart)
{
    constexpr std::string_view check = "123456789";
    const std::vector<std::uint8_t> checkBytes(check.begin(), check.end());
    // The well-known check value for these nine digits tests the result independently of
    // bitwiseCrc().
    EXPECT_EQ(ethernetCrc(checkBytes), 0xCBF43926u);
    EXPECT_EQ(ethernetCrc({}), 0u);

    // Lengths around the eight-byte steps, starting at every alignment.
    std::vector<std::uint8_t> bytes(1600);
    std::uint32_t seed = 0x12345678u;
    for (auto& b : bytes) {
        // The fixed seed gives the same bytes on every run, so a failure can be repeated.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    // The furthest span starts at 7 and ends at 1525, within the 1600 bytes.
    for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 60u, 63u, 64u, 65u, 1514u, 1518u}) {
            const auto span = std::span<const std::uint8_t>(bytes).subspan(start, length);
            EXPECT_EQ(ethernetCrc(span), bitwiseCrc(span)) << "start " << start << " length " << length;
        }
    }
}

}  // namespace
}  // namespace drivers
