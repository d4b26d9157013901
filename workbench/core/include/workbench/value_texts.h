// Texts a tester types or sees, turned into DMI typed values and back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/local_time.h"
#include "workbench/message_port.h"

namespace workbench {

// DMI data types by the standard's numbers.
namespace dmi_type {
inline constexpr std::uint32_t kCounter = 1;
inline constexpr std::uint32_t kCounter64 = 2;
inline constexpr std::uint32_t kGauge = 3;
inline constexpr std::uint32_t kInteger = 5;
inline constexpr std::uint32_t kInteger64 = 6;
inline constexpr std::uint32_t kOctetString = 7;
inline constexpr std::uint32_t kDisplayString = 8;
inline constexpr std::uint32_t kDate = 11;
}  // namespace dmi_type

inline constexpr std::size_t kDateBufferSize = 28;

// A typed value: the DMI data type and the one field that type uses.
struct TypedValue {
    std::uint32_t dataType = 0;
    std::uint32_t u32 = 0;        // Counter, Gauge, Integer
    std::uint64_t u64 = 0;        // Counter64, Integer64
    std::string dmiString;        // OctetString, DisplayString: the bytes with the terminating zero
    std::array<char, kDateBufferSize> date{};  // Date
};

// The local time as the date texts read it, with the offset from UTC in force (the shared rule
// of platform/local_time.h).
using LocalTimeReading = platform::LocalTime;

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual LocalTimeReading now() const = 0;
};

// The system's local time; tests install their own (not owned; null restores the system's).
void setWallClock(const WallClock* clock);

// The local time now as a 25-character DMI date, in a 28-byte buffer rewritten by every call.
const char* CurrentDmiDate();

std::uint64_t ParseInt64Text(std::string_view text);
unsigned HexDigitValue(char c);
// Rewrites the bytes in place for display.
void EscapeForDisplay(std::string& bytes, std::uint32_t dataType);
std::size_t SkipBlanks(std::string_view text);
// 1 when the text may be read as a number, else 0 after a warning box.
int ValidateNumberText(BoxOwner owner, std::string_view text);

// Null after a refused number (with its box) or a failed allocation (with the out-of-memory box).
std::unique_ptr<TypedValue> ParseAttributeValue(BoxOwner owner, std::string_view text, std::uint32_t dataType);

struct EnumEntry {
    std::uint32_t value;
    std::string_view name;
};
// An Integer record: the value of the first entry named exactly by the text, else the text read
// as a decimal number.
std::unique_ptr<TypedValue> LookupEnumValue(std::string_view text, std::span<const EnumEntry> table);

}  // namespace workbench
