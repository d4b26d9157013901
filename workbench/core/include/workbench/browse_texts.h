// The texts of the browse detail form: names with their ids, a group's key list, an attribute's
// type, access and storage, and the text of a value as the form shows it.
#pragma once

#include <cstdint>
#include <string>

#include <span>

#include "dmi/dmitypes.h"
#include "engine/dte_info_records.h"
#include "workbench/value_texts.h"

namespace workbench {

// "Counter32", "Counter64", "Gauge", "Integer32", "Integer64", "Octet String", "Display String",
// "Date"; "Unknown" for any other number.
std::string BrowseTypeText(std::uint32_t dataType);
// "Unknown", "Read-Only", "Read-Write", "Write-Only", "Unsupported" for 0-4; empty otherwise.
std::string BrowseAccessText(std::uint32_t access);
// "Specific" for 1, "Common" for every other value.
std::string BrowseStorageText(std::uint32_t storage);
// The access text, ", ", the storage text.
std::string AccessStorageText(std::uint32_t access, std::uint32_t storage);

// "name [ID = id]" (an absent name counts as empty).
std::string NameWithId(const char* name, std::uint32_t id);
// The attribute id of every key, joined by ", " (empty for a group without keys).
std::string GroupKeysText(const DteGroupInfo& group);

// The text of a value of an attribute without enumeration, by the value's own type: numbers in
// decimal (Integer signed), 64-bit numbers as "0xHIGH:0xLOW", strings escaped for display, a
// date as its first 25 characters; nothing for another type.
std::string BrowseValueText(const DmiDataUnion& value);
// The 32-bit number an enumerated value holds (the low word of a 64-bit one; 0 for others).
std::uint32_t EnumNumberOf(const DmiDataUnion& value);

// The index of the entry whose value equals the number (the last such entry when several do);
// -1 when none does.
int EnumEntryIndexOf(std::span<const EnumEntry> entries, std::uint32_t number);

// The largest number of characters the value box takes for the type: 28 for a Date, else no
// limit (0).
std::size_t ValueBoxLimit(std::uint32_t dataType);

}  // namespace workbench
