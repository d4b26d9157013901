// The effects of intended errors that several members of the command class family share: what
// each code does to a key list, a row's values, a file list, and the ids of a request or row.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "commands/dmi2_cmd_base.h"
#include "dmi/dmitypes.h"

// The ids a code may replace: those of a request block, of one row request or of one row.
struct DteIntendedTarget {
    DmiHandle* handle = nullptr;
    DmiId* componentId = nullptr;
    DmiId* groupId = nullptr;
    DmiId* attributeId = nullptr;     // the attribute, or the first value's / first id's
    DmiAttributeValues** keys = nullptr;
    DmiAttributeValues* values = nullptr;  // the row's values (0x101)
};

// The group the codes that read the internal database look at.
struct DteIntendedGroup {
    DteHandle database = 0;
    DmiId componentId = 0;
    DmiId groupId = 0;
};

// The group of a record's intended errors: its component and group in the internal database of
// the block's connection, or (for the offered lists, without a block) of the record's connection.
DteIntendedGroup DteIntendedGroupOf(const DteRequestBlock* block, const DteTelCommand& record);
DteIntendedGroup DteIntendedGroupOf(const DteTelCommand& record);
// A keyed command: its record's flags word is not 0.
bool DteIsKeyed(const DteTelCommand* command);
// Whether the member handles the code.
inline bool DteCodeIn(DteUserIntendedError code, std::initializer_list<DteUserIntendedError> codes)
{
    for (DteUserIntendedError c : codes) {
        if (c == code) {
            return true;
        }
    }
    return false;
}

// 0x203, 0x102, 0x104, 0x100 replace the id with the marker; 0x106, 0x108 and 0x10d the attribute
// id with the group's first read-only, write-only or unsupported attribute (0 when none); 0x10a
// and 0x60000911-0x60000913 change the keys; 0x101 lengthens the value of the group's first
// non-key string attribute; 0x60000916 and 0x60000917 change the keys as DmiAddRow needs. A code
// whose target is not given, or that the caller does not pass, changes nothing. True when the
// code was one of these.
bool DteApplyIntendedEffect(DteUserIntendedError code, const DteIntendedTarget& target, const DteIntendedGroup& group);

// 0x10a: every key value changes (numbers to the marker, 64-bit ones with a high word of 0,
// strings to the illegal string, dates to 14 leading '1's).
void DteCorruptKeyValues(DmiAttributeValues* keys);
// 0x60000911: one key gains an invalid second key; longer lists lose their last key.
void DteMiscountKeys(DmiAttributeValues** keys);
// 0x60000917: the first key's value changes (numbers to the marker, strings and dates in their
// first byte), by the value's own type.
void DteChangeFirstKeyValue(DmiAttributeValues* keys);
// 0x101: the value with the attribute's id becomes maxSize + 16 'X' characters.
void DteLengthenStringValue(DmiAttributeValues* values, DmiId attributeId, std::uint32_t maxSize);

// 0x20d: every file entry of a name type gets the illegal string as its data. True when the list
// holds such an entry.
bool DteHasNameTypeFile(const DmiFileDataList* files);
void DteIllegalFileNames(DmiFileDataList* files);
// 0x210 and 0x218: the first file entry's type, when there is one.
void DteSetFirstFileType(DmiFileDataList* files, std::uint32_t type);
