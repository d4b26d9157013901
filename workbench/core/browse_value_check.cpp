// Whole-text checks of values typed into the detail form.
#include "workbench/browse_value_check.h"

#include <limits>
#include <optional>

#include "workbench/browse_texts.h"

namespace workbench {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned hexValue(char c) {
    if (isDecimal(c)) return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

std::string_view trimmedEnd(std::string_view t) {
    while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
    return t;
}

std::string_view trimmed(std::string_view t) {
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    return trimmedEnd(t);
}

bool hexPrefixed(std::string_view t) { return t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'); }

// Digits of the base, at least one and nothing else; nullopt past the limit.
std::optional<std::uint64_t> digitsValue(std::string_view digits, unsigned base, std::uint64_t limit) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const bool ok = base == 16 ? isHex(c) : (isDecimal(c) && static_cast<unsigned>(c - '0') < base);
        if (!ok) return std::nullopt;
        const unsigned d = hexValue(c);
        if (value > (limit - d) / base) return std::nullopt;
        value = value * base + d;
    }
    return value;
}

// A number as the standard conversion with automatic base reads it: 0x hexadecimal, a leading 0
// octal, else decimal.
std::optional<std::uint64_t> autoBaseValue(std::string_view t, std::uint64_t limit) {
    if (hexPrefixed(t)) return digitsValue(t.substr(2), 16, limit);
    if (t.size() > 1 && t[0] == '0') return digitsValue(t.substr(1), 8, limit);
    return digitsValue(t, 10, limit);
}

bool is64BitText(std::string_view t) {
    constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
    if (!hexPrefixed(t)) return digitsValue(t, 10, kAll).has_value();
    const std::string_view rest = t.substr(2);
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return rest.size() <= 16 && digitsValue(rest, 16, kAll).has_value();
    std::string_view high = rest.substr(0, colon), low = rest.substr(colon + 1);
    if (hexPrefixed(low)) low.remove_prefix(2);
    return high.size() <= 8 && low.size() <= 8 && digitsValue(high, 16, kAll) && digitsValue(low, 16, kAll);
}

// A field of a DMI date: all digits, or all '*' (not given).
bool dateFieldOk(std::string_view field) {
    const bool stars = field.find_first_not_of('*') == std::string_view::npos;
    return stars || field.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isDmiDateText(std::string_view t) {
    if (t.size() != 25 || t[14] != '.' || (t[21] != '+' && t[21] != '-')) return false;
    // year, month, day, hours, minutes, seconds, microseconds, minutes from UTC
    static constexpr std::size_t kFields[][2] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {15, 6}, {22, 3}};
    for (const auto& f : kFields) {
        if (!dateFieldOk(t.substr(f[0], f[1]))) return false;
    }
    return true;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string numberFault(std::string_view text, std::uint32_t dataType, std::uint64_t max) {
    return quoted(text) + " is not a value for a " + BrowseTypeText(dataType) + " attribute: give a whole number from 0 to " +
           std::to_string(max) + " (decimal, 0x hexadecimal or 0 octal).";
}

}  // namespace

std::string SetValueTextFault(std::string_view text, std::uint32_t dataType) {
    switch (dataType) {
        case dmi_type::kCounter:
        case dmi_type::kGauge:
        case dmi_type::kInteger: {
            const std::uint64_t max = dataType == dmi_type::kInteger ? std::numeric_limits<std::int32_t>::max()
                                                                     : std::numeric_limits<std::uint32_t>::max();
            return autoBaseValue(trimmed(text), max) ? std::string() : numberFault(text, dataType, max);
        }
        case dmi_type::kCounter64:
        case dmi_type::kInteger64:
            if (is64BitText(trimmed(text))) return {};
            return quoted(text) + " is not a value for a " + BrowseTypeText(dataType) +
                   " attribute: give a whole number from 0 to 18446744073709551615, in decimal, as 0x "
                   "hexadecimal or as 0xHIGH:0xLOW.";
        case dmi_type::kDate:
            if (isDmiDateText(trimmedEnd(text))) return {};
            return quoted(text) +
                   " is not a value for a Date attribute: give 25 characters yyyymmddhhmmss.uuuuuu+ooo "
                   "(or -ooo), a field not given as '*' characters.";
        default: return {};
    }
}

std::string EnumValueTextFault(std::string_view text, std::span<const EnumEntry> table) {
    for (const EnumEntry& e : table) {
        if (e.name == text) return {};
    }
    std::string_view t = trimmed(text);
    // The number is read as a signed 32-bit one.
    std::uint64_t limit = std::numeric_limits<std::int32_t>::max();
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        if (t.front() == '-') limit = std::uint64_t{1} << 31;
        t.remove_prefix(1);
    }
    if (digitsValue(t, 10, limit)) return {};
    return quoted(text) + " is neither the name of one of the attribute's values nor a whole number.";
}

}  // namespace workbench
