// The unsigned number check of the Preferences and Submit dialogs.
#include "workbench/number_fields.h"

namespace workbench {

// Accepts a number field only if, apart from blanks around it, it is all digits and lies within
// min and max inclusive. On failure ok is not set and message holds the text to show.
NumberFieldCheck checkUnsignedField(std::string_view text, std::uint32_t min, std::uint32_t max) {
    NumberFieldCheck out;
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    const std::string_view digits = text.substr(b, e - b);
    // An empty or blank field must fail here, since the loop below would find nothing wrong with
    // it.
    bool allDigits = !digits.empty();
    for (char c : digits) allDigits = allDigits && c >= '0' && c <= '9';
    if (!allDigits) {
        out.message = "Please enter a positive integer.";
        return out;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Stopping here keeps the 64-bit value from overflowing on long input. 4294967296 already
        // exceeds whatever 32-bit max is given, so the range check refuses it.
        if (value > 0xFFFFFFFFull) break;  // beyond any range asked for
    }
    if (value < min || value > max) {
        out.message = "Please enter an integer between " + std::to_string(min) + " and " + std::to_string(max) + ".";
        return out;
    }
    out.ok = true;
    out.value = static_cast<std::uint32_t>(value);
    return out;
}

}  // namespace workbench
