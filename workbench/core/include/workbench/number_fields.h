// The check of an unsigned number field of a dialog, with the class library's two messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace workbench {

struct NumberFieldCheck {
    bool ok = false;
    std::uint32_t value = 0;
    std::string message;  // the message box text when not ok
};

// Blanks around the digits are allowed; anything else but decimal digits is "Please enter a
// positive integer."; a number outside min..max is "Please enter an integer between min and max."
NumberFieldCheck checkUnsignedField(std::string_view text, std::uint32_t min, std::uint32_t max);

}  // namespace workbench
