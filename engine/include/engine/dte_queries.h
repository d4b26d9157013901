// The windows' queries of a connection's internal database: info records of components, groups
// and attributes (first, next, by id), the value of an attribute in a row and the key values of
// a row, the test builder's candidate lists, the file types the Service Provider accepts and the
// test whether a new row's keys already exist.
//
// Every call takes a request block whose connection names the internal database; the block's
// mode 1 means: only components whose installed flag is 1. Each answer lives in an engine buffer
// of its kind that the next call of that kind frees and replaces (a caller that needs two
// answers of one kind at once copies the first); shut-down frees them all. The windows never
// free an answer, except the key value list of DteCheckNewRowKeys. The calls are made from the
// window thread.
#pragma once

#include <cstdint>

#include "dmi/dmitypes.h"
#include "engine/dte_info_records.h"
#include "engine/dte_key_values.h"
#include "engine/dte_request.h"
#include "engine/dte_types.h"

// Statuses of the queries.
namespace dte_query_status {
inline constexpr DteStatus kNoConnection = 0x60000D03;      // also: no block or no value for a set
inline constexpr DteStatus kNotADatabase = 0x60000523;
inline constexpr DteStatus kComponentNotFound = 0x60000524;  // also: no memory for the info record
inline constexpr DteStatus kGroupNotFound = 0x60000525;
inline constexpr DteStatus kAttributeNotFound = 0x60000526;
inline constexpr DteStatus kComponentIdZero = 0x6000052B;
inline constexpr DteStatus kWriteOnlyRead = 0x6000052C;     // the value is still returned
inline constexpr DteStatus kReadOnlySet = 0x6000052E;
inline constexpr DteStatus kRowNotFound = 266;               // the row is past the group's last row
inline constexpr DteStatus kNoMemory = 0x60000703;
}  // namespace dte_query_status

// Readers: the info record, or null (the block's status says why). On success the status is 0,
// the block's ids are those of the record read and its cursor is the record's id. Next reads the
// record after the block's cursor.
const DteComponentInfo* DteDbFirstComponent(DteRequestBlock* block);
const DteComponentInfo* DteDbNextComponent(DteRequestBlock* block);
const DteComponentInfo* DteDbFindComponent(DteRequestBlock* block);
const DteGroupInfo* DteDbFirstGroup(DteRequestBlock* block);
const DteGroupInfo* DteDbNextGroup(DteRequestBlock* block);
const DteGroupInfo* DteDbFindGroup(DteRequestBlock* block);
const DteAttributeInfo* DteDbFirstAttribute(DteRequestBlock* block);
const DteAttributeInfo* DteDbNextAttribute(DteRequestBlock* block);
const DteAttributeInfo* DteDbFindAttribute(DteRequestBlock* block);

// The reads of a row first add 1 to the block's row (a row of 0xFFFFFFFF stays, and is past
// every group's last row), so a caller that steps through rows leaves the row of the last read in
// the block. Rows are numbered from 1; status 266 marks the row after the last, and that read
// answers no value.
//
// The value of the block's attribute in that row, or null. A write-only attribute's value comes
// with status 0x6000052C.
const DteValueRecord* DteDbGetAttributeValue(DteRequestBlock* block);
// Stores the value record's value into that row (made when the row has no value yet); the
// status, also left in the block: 0x60000D03 no block, value or connection; 0x60000523 no
// database; 0x60000524 no such component (or one that mode 1 hides); 0x60000525 no such group;
// 266 no such row; 0x60000526 no such attribute; 0x6000052E a read-only attribute. One set runs
// at a time; a second one waits for it.
DteStatus DteDbSetAttributeValue(DteRequestBlock* block, const DteValueRecord* value);
// The key values of that row, one pointer per key attribute in key order: to the number for the
// numeric types, to the DmiString for strings, to the DmiDate for dates. They point into copies
// that the engine keeps with the answer. Null when a key has no value in that row.
void* const* DteGetRowKeyValues(DteRequestBlock* block);
// The block's key list as a key value list for its group, taking in order each entry whose id is
// the group's next key id; null when a row of the group already holds those key values (or no
// block or key list is given). The caller owns a returned list (delete it).
DteKeyValueList* DteCheckNewRowKeys(DteRequestBlock* block);

// Candidate commands: 40 slot numbers of the command table, in table order, then zeros.
inline constexpr int kDteCandidateCommandSlots = 40;
const std::uint32_t* DteListCandidateCommands(DteRequestBlock* block);
// Candidate components for the block's command code: entries with id, installed 1 and name; an
// entry with id 0 ends the array. Null without a block, a connection or a database.
const DteComponentInfo* DteListCandidateComponents(DteRequestBlock* block);
// Candidate groups for the block's command code and component: entries with component and group
// id, name, class name, row count and the group's flag words; for DmiListAttributes,
// DmiGetAttribute, DmiSetAttribute, DmiGetMultiple and DmiSetMultiple the candidate attributes
// stand in the keys place ({attribute id, 0, name, null}, their number in attributeCount and
// keyCount). An entry with group id 0 ends the array. Null when the command has no groups.
const DteGroupInfo* DteListCandidateGroups(DteRequestBlock* block);

// The file types the Service Provider of the block's connection accepts (through DmiGetVersion),
// or null.
struct DteFileTypeList {
    std::uint32_t count = 0;
    std::uint32_t* types = nullptr;
};
const DteFileTypeList* DteSpGetFileTypes(DteRequestBlock* block);
