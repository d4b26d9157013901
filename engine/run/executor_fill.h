// Fills a command's request block from its TEL records, by command code.
#pragma once

struct DteRequestBlock;
struct DteTelCommand;
struct DteConnection;
struct DmiString;

// Returns false when the command must not be sent (its cell then has no command object): a
// DmiAddRow or DmiDeleteRow whose group is not in the internal database, or a command whose
// records ask for keys that the internal database does not hold.
bool DteFillRequest(DteRequestBlock* block, const DteTelCommand* records, const DteConnection* connection);

// The row data of a DmiAddRow: one row of the record's component and group with the group's
// class, and copies of the record's keys and values (the record keeps its own, so freeing the
// request never frees them). False when it cannot be made.
bool DteFillAddRowData(DteRequestBlock* block, const DteTelCommand& record, const DmiString* className);
