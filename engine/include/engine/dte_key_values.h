// A key list: the key values of one row of a group, as a DmiAddRow command carries them and the
// windows use them for new rows.
#pragma once

#include <cstdint>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

class DteTelFileWriter;
class DteTelFileReader;

class DteKeyValueList {
public:
    DteKeyValueList() = default;
    // A copy with its own values and, when the other had one, its own pointer array.
    DteKeyValueList(const DteKeyValueList& other);
    DteKeyValueList(DmiId componentId, DmiId groupId, DteHandle database);
    DteKeyValueList& operator=(const DteKeyValueList&) = delete;
    ~DteKeyValueList();

    // Replaces the values by n empty entries; false when they cannot be made (the list is then
    // without values).
    bool SetCount(std::uint32_t n);
    // Takes from the source, in order, each value whose id is the group's next key id; as many
    // entries as the group has keys. Nothing when the component or group is not in the database.
    void FillFromDatabase(const DmiAttributeValues* source);
    // One pointer per value: to the number (types 1, 2, 3, 5, 6) or the value's own pointer
    // (7, 8, 11); null for any other type or no values. Owned by the list.
    void* const* GetValuePointers();
    // Takes over a values list (the old one is freed).
    void AdoptValues(DmiAttributeValues* values);
    // The list's part of a TEL file: u32 group id, u32 values present, and when present the
    // values. Write gives 0, or 0x60000B03 when a write fails or a value's type cannot stand in
    // a key list. Read gives 0 on success and takes the group id and values (the component and
    // database stay as they are until the load binds them); non-zero when the file cannot hold
    // the part, leaving the list without values.
    DteStatus Write(DteTelFileWriter& file) const;
    std::uint16_t Read(DteTelFileReader& file);

    DteHandle database = 0;
    DmiId componentId = 0;
    DmiId groupId = 0;
    std::uint32_t word = 0;  // copied with the list; nothing reads it
    DmiAttributeValues* values = nullptr;  // owned

private:
    std::vector<void*> pointers_;  // built on demand
};
