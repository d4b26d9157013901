// Texts of the key values of a table row, as the wizard's row lines and the TEL detail view show
// them: Counter, Gauge and Integer "0x%lx"; Counter64 and Integer64 "0x%04lx:0x%04lx" (high word,
// low word); strings whole when shorter than 51 characters, else their first 47 and "..."; dates
// their first 28 characters. Values are joined with ",".
#pragma once

#include <cstdint>
#include <string>

#include "engine/dte_info_records.h"

namespace workbench {

// One value: the pointer as the engine's row key values give it (to the number for the numeric
// types, to the DmiString or the DmiDate otherwise). Empty for a null pointer or another type.
std::string keyValueText(std::uint32_t dataType, const void* value);

// The group's key values in key order, joined with ","; the types are the group's key types.
std::string keyValuesText(const DteGroupInfo& group, void* const* values);

// The text of a counted string up to its first zero byte.
std::string dmiStringText(const DmiString* s);

}  // namespace workbench
