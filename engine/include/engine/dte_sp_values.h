// Attribute values in a Service Provider itself, for the windows: the browse detail form reads one
// attribute of one row at a time and sets values; the scan dialog copies every row of a
// component's groups from the Service Provider into the internal database.
//
// Rows are walked the DMI way: row 1 with request mode First, each later row with request mode
// Next and the key values of the row before it, which every read keeps in the connection's
// browse cache. All three calls run on the window thread and wait inside the client library.
#pragma once

#include "engine/dte_info_records.h"
#include "engine/dte_request.h"
#include "engine/dte_types.h"

namespace dte_sp_status {
inline constexpr DteStatus kBadRequest = 0x60000D03;         // no block, value or connection
inline constexpr DteStatus kComponentNotFound = 0x60000524;  // not in the browse cache
inline constexpr DteStatus kGroupNotFound = 0x60000525;
inline constexpr DteStatus kAttributeNotFound = 0x60000526;
inline constexpr DteStatus kSetInProgress = 0x6000060E;      // "List is Busy": a set within a set
inline constexpr DteStatus kNotInDatabase = 0x60000501;      // the scanned component
}  // namespace dte_sp_status

// The value of the block's attribute in row (block row + 1) of the Service Provider (the row is
// kept in the block); the block's status receives the DMI status. Null for a status other than 0
// (266 after the last row) and, with status 0, when the component, group or attribute is not in
// the browse cache. The answer stays the engine's until the next call (or shut-down).
const DteValueRecord* DteSpGetAttribute(DteRequestBlock* block);

// Sets the value in row (block row + 1) with DmiSetAttribute; after a successful set the same
// row of the internal database takes the value when the internal database holds the component
// under the same id and name. The status (also in the block): 0x60000D03 no block, value or
// connection; 0x60000524-0x60000526 the component, group or attribute is not in the browse
// cache; 0x6000060E a set is already running; else the DMI status, or that of the internal
// database's store when the set succeeded.
DteStatus DteSpSetAttribute(DteRequestBlock* block, const DteValueRecord* value);

// Reads every row of every group of the block's component from the Service Provider into the
// internal database (rows grow to the last row the Service Provider delivered; values there
// are overwritten). 0 also when nothing could be done (no connection, handle, cache or internal
// database); 0x60000501 when the component is not in the internal database. DMI errors end the
// group concerned, never the scan; attributes the Service Provider refuses are dropped from the
// request one at a time from the front.
DteStatus DteScanComponentValues(DteRequestBlock* block);

// Frees the answer of DteSpGetAttribute (shut-down).
void DteFreeSpValueBuffer();
