// The shared first steps of the window queries.
#include "queries/query_path.h"

#include <limits>

#include "engine/dte_queries.h"
#include "queries/db_walk.h"

bool DteQueryHasConnection(DteRequestBlock* block)
{
    if (block == nullptr) {
        return false;
    }
    if (block->connection == nullptr) {
        block->status = dte_query_status::kNoConnection;
        return false;
    }
    return true;
}

bool DteQueryHasDatabase(DteRequestBlock& block, const DteDbRead& db)
{
    if (!db.isDatabase()) {
        block.status = dte_query_status::kNotADatabase;
        return false;
    }
    return true;
}

bool DteHiddenByMode(const DteRequestBlock& block, const DteComponentRecord& component)
{
    return block.mode == kDteInstalledOnlyMode && component.installed != 1;
}

std::uint32_t DteStepRow(DteRequestBlock& block)
{
    if (block.row != std::numeric_limits<std::uint32_t>::max()) {
        ++block.row;
    }
    return block.row;
}
