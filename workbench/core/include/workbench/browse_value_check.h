// The check the detail form's Set makes before it sends a typed value: the whole text must be a
// value of the attribute's type. The value readers of value_texts.h stop at the first character
// they cannot use and saturate numbers, so "12abc" would be sent as 12 and a Counter of
// 99999999999 as 4294967295; here such a text is refused with a message and nothing is sent.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "workbench/value_texts.h"

namespace workbench {

// Why the text is no value of the DMI data type; empty when it is one. Numbers may have blanks
// around them; 32-bit numbers are decimal, 0x hexadecimal or 0 octal within the type's range
// (Integer 0 to 2147483647, as no sign is taken); 64-bit numbers are decimal, 0x hexadecimal or
// the display form 0xHIGH:0xLOW; a date is the 25-character DMI date, blanks after it allowed.
// Strings and other types take any text.
std::string SetValueTextFault(std::string_view text, std::uint32_t dataType);

// For an enumerated attribute: the text must name an entry exactly or be a whole decimal number
// (blanks around it and a sign allowed) within the signed 32-bit range; empty when it is.
std::string EnumValueTextFault(std::string_view text, std::span<const EnumEntry> table);

}  // namespace workbench
