// Component ids and cell keys of a database.
#include <algorithm>

#include "database/db_records.h"
#include "pool/handle_table.h"

namespace {

// The list behind a database handle; null for any other handle.
std::shared_ptr<DteKeyedList> databaseList(DteHandle database)
{
    auto list = DteLookupHandle(database);
    return list && list->type() == dte_handle_type::kDatabase ? list : nullptr;
}

// The caller must have checked cell.data for null.
DteComponentRecord& recordOf(DteListCell& cell) { return *static_cast<DteComponentRecord*>(cell.data); }

}  // namespace

// Changes the keys in place and moves no cell, so the list can be out of key order afterwards; the
// alignment sorts it next. A record with id 0 keeps its old key.
void DteDbKeyByComponentId(DteHandle database)
{
    if (auto list = databaseList(database)) {
        list->forEach([](DteListCell& cell) {
            if (cell.data != nullptr && recordOf(cell).id != 0) {
                cell.key = recordOf(cell).id;
            }
        });
    }
}

// Only the ids in the records become 0; the cells' keys stay as they were.
void DteDbClearUninstalledIds(DteHandle database)
{
    if (auto list = databaseList(database)) {
        list->forEach([](DteListCell& cell) {
            if (cell.data != nullptr && recordOf(cell).installed == 0) {
                recordOf(cell).id = 0;
            }
        });
    }
}

// Ids 3, 0, 7, 0 become 3, 8, 7, 9: new ids follow list order from the largest one up, and gaps
// below it stay open. Keys are not touched.
void DteDbNumberMissingIds(DteHandle database)
{
    auto list = databaseList(database);
    if (!list) {
        return;
    }
    std::lock_guard guard(list->lock());  // one walk for the maximum, one for the numbering
    std::uint32_t largest = 0;
    list->forEach([&](DteListCell& cell) {
        if (cell.data != nullptr) {
            largest = std::max(largest, recordOf(cell).id);
        }
    });
    list->forEach([&](DteListCell& cell) {
        if (cell.data != nullptr && recordOf(cell).id == 0) {
            recordOf(cell).id = ++largest;
        }
    });
}
