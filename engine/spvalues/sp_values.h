// What the Service Provider value calls share: the browse cache's facts of an attribute, the
// key values a row's read or set names, and the copies of values they hand on.
#pragma once

#include <cstdint>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

struct DteConnection;
struct DteRequestBlock;
class Dmi2GetMultipleCmd;

// The browse cache's component, group and attribute of the block's ids: 0 when all are there
// (the attribute's data type and the group's key count into the outputs), else the status of
// the first one missing (0x60000524, 0x60000525, 0x60000526).
DteStatus DteSpCacheAttribute(const DteConnection& connection, const DteRequestBlock& block, std::uint32_t& type,
                              std::uint32_t& keyCount);
// A request for the block's connection, ids and row (the caller frees it with kDteFreeAllMembers),
// with the key values the browse cache keeps for row `keyRow` when the group has keys (row 0:
// none).
void DteSpRequestFor(const DteConnection& connection, const DteRequestBlock& block, std::uint32_t row,
                     std::uint32_t keyRow, std::uint32_t keyCount, DteRequestBlock& request);
// Each key value of the row data is kept as the browse cache's value of that row.
void DteSpKeepKeys(const DteConnection& connection, DmiId componentId, DmiId groupId, const DmiRowData& row,
                   std::uint32_t rowNumber);
// The first row of a DmiGetMultiple reply, or null.
const DmiRowData* DteSpFirstRow(const Dmi2GetMultipleCmd& get);
