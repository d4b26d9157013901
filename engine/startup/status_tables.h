// The rows of the engine's text tables (status_tables.cpp).
#pragma once

#include <cstdint>

namespace dte_tables {

struct TextRow {
    std::uint32_t code;
    const char* text;
};

// The error table has 150 rows and the DMI status table 125; the rows past the used ones are
// filler rows that end every search.
inline constexpr int kErrorRowsTotal = 150;
inline constexpr int kErrorRowsUsed = 121;
inline constexpr int kDmiStatusRowsTotal = 125;
inline constexpr int kDmiStatusRowsUsed = 92;
inline constexpr std::uint32_t kFillerCode = 0xFEFFFFFF;
inline constexpr const char* kUnknownText = "Unknown Error";

extern const TextRow kErrorRows[kErrorRowsUsed];
extern const TextRow kDmiStatusRows[kDmiStatusRowsUsed];

}  // namespace dte_tables
