// The engine's own calls on a database (an internal database or a browse cache): finding records,
// the sorted inserts of the browse scan, row values, and the mirrors of successful
// database-changing commands. Records are in database/db_records.h, the locks in
// database/db_lock.h, the windows' calls in engine/dte_database.h.
//
// Locking: every call here that names a database handle or a connection takes that database's
// guard itself. Calls given records (a group record, an attribute record) need the caller to hold
// the guard of the database the records are in, and return pointers valid while it is held.
#pragma once

#include <cstdint>

#include "database/db_lock.h"
#include "database/db_records.h"
#include "dmi/dmitypes.h"
#include "engine/dte_database.h"
#include "engine/dte_types.h"

struct DteConnection;
struct DteRequestBlock;
struct DteTelCommand;

namespace dte_status {
inline constexpr DteStatus kNullComponent = 0x60000501;
inline constexpr DteStatus kComponentNotFound = 0x60000524;
inline constexpr DteStatus kGroupNotFound = 0x60000525;
inline constexpr DteStatus kRowNotFound = 0x60000528;
inline constexpr DteStatus kInvalidComponentId = 0x6000052B;
inline constexpr DteStatus kDuplicateComponent = 0x60000536;
inline constexpr DteStatus kDuplicateGroup = 0x60000537;
inline constexpr DteStatus kDuplicateAttribute = 0x60000538;
inline constexpr DteStatus kRowGroupMissing = 0x60000539;    // also: insert group without record
inline constexpr DteStatus kRowAttributeMissing = 0x6000053A;  // also: insert attribute without record
inline constexpr DteStatus kRowValueNotAdded = 0x6000051F;
inline constexpr DteStatus kNotADatabaseList = 0x60000608;
inline constexpr DteStatus kDatabaseNotMade = 0x60000606;
}  // namespace dte_status

// Finding records (the caller holds the database's guard).
DteComponentRecord* DteDbComponent(DteHandle database, DmiId componentId);
DteGroupRecord* DteDbGroup(const DteComponentRecord* component, DmiId groupId);
DteGroupRecord* DteDbGroup(DteHandle database, DmiId componentId, DmiId groupId);
DteAttributeRecord* DteDbAttribute(const DteGroupRecord* group, DmiId attributeId);
// The attribute's value in the row (from 1); null when it holds none.
DmiDataUnion* DteDbRowValue(const DteAttributeRecord* attribute, std::uint32_t row);
// The id of the database's last component (0 when empty).
DmiId DteDbLastComponentId(DteHandle database);

// Inserts of the browse scan, each keeping ascending id order. On success the database owns the
// record; on failure the caller still does.
// The database (a new one when 0 is given), or 0 with *status: 0x60000501 no record, 0x6000052B
// id 0, 0x60000536 the id is there, 0x60000523 the handle is no database, 0x60000606 none made.
DteHandle DteDbInsertComponent(DteHandle database, DteComponentRecord* record, DteStatus* status);
// 0x60000539 no record, 0x60000608 not a database, 0x60000524 no such component, 0x60000537 the id
// is there; the component's group list is made when missing (0x60000606 when it cannot be).
DteStatus DteDbInsertGroup(DteHandle database, DmiId componentId, DteGroupRecord* record);
// 0x6000053A no record, 0x60000608, 0x60000524, 0x60000525 no such group, 0x60000538 the id is
// there; the group's attribute list is made when missing.
DteStatus DteDbInsertAttribute(DteHandle database, DmiId componentId, DmiId groupId, DteAttributeRecord* record);

// Stores the value as the row's value of the group's attribute with the value's id, making the
// row value when missing; nothing when the group has no such attribute. The caller holds the
// guard. False only when memory failed.
bool DteDbStoreRowValue(DteGroupRecord* group, const DmiAttributeData& value, std::uint32_t row);
// Sets the attribute's value of the row (making it when missing, replacing the one there, never a
// second value for one row; the attribute's row-value list is made when it has none). The caller
// holds the guard. False when memory failed.
bool DteDbSetRowValue(DteAttributeRecord* attribute, std::uint32_t row, const DmiDataUnion& value);

// For entry i of the values (i from 0 to count - 1), the group's i-th key attribute and its value
// in the row: the entry gets the attribute's id, the data type and a copy of the value (its old
// value freed first). Entries without such a key or value stay as they are. The caller holds the
// guard.
void DteFillValuesFromDb(const DteGroupRecord* group, DmiAttributeValues* values, std::uint32_t row);

// Mirrors of successful commands into the connection's internal database (the logger calls
// them in command-handle order). Each waits while an install, uninstall or deletion runs.
// DmiAddRow: the values of the block's first row data become a new last row. 0, 0x60000539
// component or group missing, 0x6000053A an attribute of the row data is not in the group (the
// others are stored), 0x6000051F a row value could not be added.
DteStatus DteDbAddRow(DteConnection* connection, const DteRequestBlock* request);
// DmiDeleteRow: row r (the block's row) goes and every later row moves down by one. 0,
// 0x60000539, 0x60000528 row 0 or past the last row.
DteStatus DteDbDeleteRow(DteConnection* connection, const DteRequestBlock* request);
// DmiDeleteGroup: 0, 0x60000501 component missing, 0x60000539 group missing.
DteStatus DteDbDeleteGroup(DteConnection* connection, const DteRequestBlock* request);
// DmiAddComponent: installs the MIF or BIF with auto-alignment switched on, waiting for a running
// install instead of being refused (statuses as DteDbInstallComponent).
DteStatus DteDbMirrorAddComponent(const char* path, DteConnection* connection, std::uint32_t* componentId);
// DmiDeleteComponent: as DteDbUninstallComponent, but waits for a running install instead of
// being refused.
std::uint16_t DteDbMirrorDeleteComponent(std::uint32_t componentId, DteConnection* connection);

// The logger's mirror step for one executed command that succeeded, with the request, the TEL
// records and the connection of its cell: DmiAddComponent, DmiDeleteComponent, DmiDeleteGroup,
// DmiAddRow and DmiDeleteRow change the internal database; other commands are passed over.
void DteMirrorCommand(DteCommandCode code, DteConnection* connection, const DteRequestBlock* request,
                      const DteTelCommand* records);

// A database of a connection that goes (disconnect, shut-down): waits while an install runs, then
// deletes it. Nothing for 0.
void DteDeleteConnectionDatabase(DteHandle database);
