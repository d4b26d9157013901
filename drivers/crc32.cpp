// The Ethernet frame check sequence, taken eight bytes at a time with tables made at compile
// time.
#include "crc32.h"

#include <array>
#include <cstddef>

namespace drivers {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;
constexpr std::size_t kSlices = 8;

using CrcTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// Table 0 advances the CRC by one byte; table k by a byte followed by k zero bytes, so eight
// bytes are taken with eight independent look-ups.
constexpr CrcTables makeTables()
{
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // The lowest bit goes first, as the reflected form needs: entry 128 shifts down to 1 in
        // seven steps, and the eighth yields kPolynomial itself.
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    for (std::size_t t = 1; t < kSlices; ++t) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t previous = tables[t - 1][i];
            tables[t][i] = tables[0][previous & 0xFF] ^ (previous >> 8);
        }
    }
    return tables;
}

constexpr CrcTables kTables = makeTables();

std::uint32_t le32At(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Eight bytes at once.
std::uint32_t advance8(std::uint32_t c, const std::uint8_t* p)
{
    const std::uint32_t low = c ^ le32At(p);
    const std::uint32_t high = le32At(p + 4);
    // The first byte has seven more behind it and so uses table 7, while the last uses table 0.
    return kTables[7][low & 0xFF] ^ kTables[6][low >> 8 & 0xFF] ^ kTables[5][low >> 16 & 0xFF] ^
           kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][high >> 8 & 0xFF] ^
           kTables[1][high >> 16 & 0xFF] ^ kTables[0][high >> 24];
}

std::uint32_t advance1(std::uint32_t c, std::uint8_t b) { return kTables[0][(c ^ b) & 0xFF] ^ (c >> 8); }

}  // namespace

std::uint32_t ethernetCrc(std::span<const std::uint8_t> bytes)
{
    // The register starts as all ones and is inverted at the end, so empty input gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= kSlices; left -= kSlices, p += kSlices) c = advance8(c, p);
    for (; left > 0; --left, ++p) c = advance1(c, *p);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace drivers
