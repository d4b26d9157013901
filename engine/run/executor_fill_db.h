// What the executor and the command classes read of a connection's internal database: key
// values of a row, a group's class string, the attributes an intended error needs, and the
// update of row values after a successful set. Each call takes the database's guard itself (a
// read guard, the update a write guard) and hands out copies or ids, never records.
#pragma once

#include <cstdint>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

struct DteConnection;
struct DteGroupRecord;
struct DteRequestBlock;
struct DteTelCommand;

// The internal database of a connection (0 for none).
DteHandle DteInternalDatabaseOf(const DteConnection* connection);
// The internal database of the connection a TEL record is bound to (else the open connection of
// its number); 0 when there is none.
DteHandle DteRecordDatabase(const DteTelCommand& record);

// The id of the group's first attribute, in attribute-list order, that is write-only, read-only,
// or carries the unsupported bit; 0 when the component, the group or such an attribute is missing.
DmiId DteFindWriteOnlyAttribute(DteHandle database, DmiId componentId, DmiId groupId);
DmiId DteFindReadOnlyAttribute(DteHandle database, DmiId componentId, DmiId groupId);
DmiId DteFindUnsupportedAttribute(DteHandle database, DmiId componentId, DmiId groupId);

// The group's first string attribute (OctetString or DisplayString) that is not a key, in
// attribute-list order: its id and maximum size; false when there is none.
bool DteFindNonKeyStringAttribute(DteHandle database, DmiId componentId, DmiId groupId, DmiId& id,
                                  std::uint32_t& maxSize);
// True when a value of the list is one of a string attribute of the group.
bool DteValuesNameGroupString(DteHandle database, DmiId componentId, DmiId groupId, const DmiAttributeValues* values);
// The data type of the group's first key attribute; 0 when it has no key.
std::uint32_t DteFirstKeyType(DteHandle database, DmiId componentId, DmiId groupId);
// Each key value becomes a copy of the value that the first stored row of its attribute holds
// (a key whose attribute holds no row value stays).
void DteCopyFirstStoredKeyValues(DteHandle database, DmiId componentId, DmiId groupId, DmiAttributeValues* keys);

// The block's key list := the group's key values of the block's row (one entry per key, in key
// order; DteFillValuesFromDb). The caller holds the guard of the group's database. False when
// no memory.
bool DteFillRequestKeys(const DteGroupRecord* group, DteRequestBlock* block);
// A new key list of the group's key values in the row; null when the component or group is not
// in the database (or has no keys, or no memory).
DmiAttributeValues* DteKeysOfRow(DteHandle database, DmiId componentId, DmiId groupId, std::uint32_t row);
// True when the group is in the database; its class string is copied into *className when given.
bool DteGroupInDatabase(DteHandle database, DmiId componentId, DmiId groupId, DmiString** className);

// After a successful DmiSetAttribute or DmiSetMultiple: each value becomes its attribute's value
// in the row. A row past the group's last row, or a group that is not there, changes nothing.
void DteStoreSetValues(DteHandle database, DmiId componentId, DmiId groupId, std::uint32_t row,
                       const DmiAttributeValues* values);
