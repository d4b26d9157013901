// Mirrors of DmiAddRow, DmiDeleteRow and DmiDeleteGroup into a connection's internal database.
// What a mirror changed before it failed stays; each waits while an install runs.
#include <mutex>

#include "connections/connection.h"
#include "database/database.h"
#include "database/install_guard.h"
#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "engine/dte_request.h"
#include "pool/handle_table.h"

using namespace dte_status;

namespace {

// Without a connection the handle is 0: the guard then holds nothing, the lookups find no record,
// and each mirror answers with its status for a missing record.
DteHandle internalDatabaseOf(const DteConnection* connection)
{
    return connection != nullptr ? connection->internalDatabase.load() : 0;
}

// A mirror's hold on the connection's internal database: it waits for a running install, then
// holds the database for writing.
struct MirrorScope {
    // The comma expression waits first and loads the handle after, so a database that an install
    // put in place meanwhile is the one that gets locked.
    explicit MirrorScope(const DteConnection* connection)
        : database((DteWaitForInstallGuard(), internalDatabaseOf(connection))), guard(database)
    {
    }
    // Must stay declared before guard: members are initialized in declaration order, and guard is
    // built from this handle.
    DteHandle database;
    DteDbWriteGuard guard;
};

// Row r of one attribute goes; every later row value, gaps and all, moves down by one.
void dropRow(const DteAttributeRecord& attribute, std::uint32_t r)
{
    const std::shared_ptr<DteKeyedList> values = DteLookupHandle(attribute.rowValues);
    if (!values) {
        return;
    }
    std::lock_guard guard(values->lock());
    // The row may be a gap with nothing to free, but later keys still move. With keys 1, 2, 4,
    // dropping row 2 leaves 1, 3 and dropping row 3 leaves 1, 2, 3. The removal comes before the
    // shift, or row r + 1 would land on a key still in use.
    if (values->hasKey(r)) {
        auto* value = static_cast<DmiDataUnion*>(values->find(r));
        values->remove(r);
        DteFreeDataUnion(value, 1);
    }
    values->forEach([r](DteListCell& cell) {
        if (cell.key > r) {
            --cell.key;
        }
    });
}

}  // namespace

DteStatus DteDbAddRow(DteConnection* connection, const DteRequestBlock* request)
{
    if (request == nullptr) {
        return kRowGroupMissing;
    }
    const MirrorScope scope(connection);
    DteGroupRecord* group = DteDbGroup(scope.database, request->componentId, request->groupId);
    if (group == nullptr) {
        return kRowGroupMissing;
    }
    // Rows count from 1, so the raised count is the new row's number: 4 rows become 5 and the
    // values go under key 5. The row counts even when the request brings no values, and attributes
    // without one have a gap there.
    group->rowCount += 1;
    const std::uint32_t row = group->rowCount;
    const DmiMultiRowData* rows = request->rowData;
    if (rows == nullptr || rows->count == 0 || rows->list == nullptr || rows->list[0].values == nullptr) {
        return kDteSuccess;
    }
    const DmiAttributeValues& values = *rows->list[0].values;
    DteStatus status = kDteSuccess;
    // A failed value does not stop the others; the status returned is that of the last failure.
    for (std::uint32_t i = 0; values.list != nullptr && i < values.count; ++i) {
        DteAttributeRecord* attribute = DteDbAttribute(group, values.list[i].id);
        if (attribute == nullptr) {
            status = kRowAttributeMissing;
        } else if (!DteDbSetRowValue(attribute, row, values.list[i].data)) {
            status = kRowValueNotAdded;
        }
    }
    return status;
}

DteStatus DteDbDeleteRow(DteConnection* connection, const DteRequestBlock* request)
{
    if (request == nullptr) {
        return kRowGroupMissing;
    }
    const MirrorScope scope(connection);
    DteGroupRecord* group = DteDbGroup(scope.database, request->componentId, request->groupId);
    if (group == nullptr) {
        return kRowGroupMissing;
    }
    const std::uint32_t r = request->row;
    // This also keeps the count from wrapping below 0, since a group with no rows refuses every r.
    if (r < 1 || r > group->rowCount) {
        return kRowNotFound;
    }
    group->rowCount -= 1;
    // Each attribute has its own list of values, so all of them must drop the same row to keep the
    // rows aligned.
    if (const std::shared_ptr<DteKeyedList> attributes = DteLookupHandle(group->attributes)) {
        attributes->forEach([r](DteListCell& cell) {
            if (cell.data != nullptr) {
                dropRow(*static_cast<const DteAttributeRecord*>(cell.data), r);
            }
        });
    }
    return kDteSuccess;
}

DteStatus DteDbDeleteGroup(DteConnection* connection, const DteRequestBlock* request)
{
    if (request == nullptr) {
        return kNullComponent;
    }
    const MirrorScope scope(connection);
    DteComponentRecord* component = DteDbComponent(scope.database, request->componentId);
    if (component == nullptr) {
        return kNullComponent;
    }
    DteGroupRecord* group = DteDbGroup(component, request->groupId);
    if (group == nullptr) {
        return kRowGroupMissing;
    }
    // The cell leaves the list before the record is freed, so the list never points at a deleted
    // group.
    DteHandleRemove(component->groups, request->groupId);
    DteDeleteGroupRecord(group);
    // The count is kept apart from the list and must follow it, because the id alignment matches
    // components by name and group count.
    if (component->groupCount > 0) {
        component->groupCount -= 1;
    }
    return kDteSuccess;
}
