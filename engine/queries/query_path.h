// The steps every window query shares: the block and its connection, the database behind it,
// the installed-only mode and the row that a row read works on.
#pragma once

#include <cstdint>
#include <utility>

#include "engine/dte_connection.h"
#include "engine/dte_request.h"
#include "queries/db_walk.h"

// Which record of a level a reader takes.
enum class DteQueryPick { First, Next, Find };

// The block's mode that shows only installed components.
inline constexpr std::uint32_t kDteInstalledOnlyMode = 1;

// False for no block, or (status 0x60000D03) for a block without a connection.
bool DteQueryHasConnection(DteRequestBlock* block);
// False (status 0x60000523) when the connection's database handle is not a database.
bool DteQueryHasDatabase(DteRequestBlock& block, const DteDbRead& db);
// True when mode 1 hides the component (its installed flag is not 1).
bool DteHiddenByMode(const DteRequestBlock& block, const DteComponentRecord& component);
// Adds 1 to the block's row and returns it; a row of 0xFFFFFFFF stays (past every last row), so
// a caller that stepped below row 1 never wraps round to row 0.
std::uint32_t DteStepRow(DteRequestBlock& block);

// Runs read(db) on the block's internal database when the block, its connection and the
// database are there; else null (with the block's status set as above).
template <typename Read>
auto DteWithDatabase(DteRequestBlock* block, Read read) -> decltype(read(std::declval<const DteDbRead&>()))
{
    if (!DteQueryHasConnection(block)) {
        return nullptr;
    }
    DteDbRead db(DteGetConnectionDatabase(block->connection));
    if (!DteQueryHasDatabase(*block, db)) {
        return nullptr;
    }
    return read(db);
}
