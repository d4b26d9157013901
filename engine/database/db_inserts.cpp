// The sorted inserts of the browse scan: each new record goes before the first one with a larger
// id, else at the end, so the cache lists ids in ascending order.
#include <mutex>

#include "database/database.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"

using namespace dte_status;

namespace {

// Inserts the data under the id in ascending key order; kDuplicateKey when the id is there.
DteStatus insertSorted(DteHandle handle, std::uint32_t id, void* data)
{
    const std::shared_ptr<DteKeyedList> list = DteLookupHandle(handle);
    if (!list) {
        return kListNotFound;
    }
    std::lock_guard guard(list->lock());
    std::uint32_t before = 0;
    bool duplicate = false;
    list->forEach([&](const DteListCell& cell) {
        if (cell.key == id) {
            duplicate = true;
        } else if (before == 0 && cell.key > id) {
            before = cell.key;
        }
    });
    if (duplicate) {
        return kDuplicateKey;
    }
    std::uint32_t key = id;
    return list->insert(key, data, before);
}

// The list handle in *slot, made with the type when missing; false when it cannot be made.
bool ensureList(DteHandle& slot, DteHandleType type)
{
    if (slot == 0) {
        slot = DteCreateHandle(type);
    }
    return slot != 0;
}

}  // namespace

DteHandle DteDbInsertComponent(DteHandle database, DteComponentRecord* record, DteStatus* status)
{
    const auto report = [status](DteStatus value) {
        if (status != nullptr) {
            *status = value;
        }
    };
    if (record == nullptr) {
        report(kNullComponent);
        return 0;
    }
    if (record->id == 0) {
        report(kInvalidComponentId);
        return 0;
    }
    if (database == 0) {
        database = DteCreateDatabase();
        if (database == 0) {
            report(kDatabaseNotMade);
            return 0;
        }
    } else if (DteGetHandleType(database) != dte_handle_type::kDatabase) {
        report(kNotADatabase);
        return 0;
    }
    DteDbWriteGuard guard(database);
    const DteStatus inserted = insertSorted(database, record->id, record);
    if (inserted == kDuplicateKey) {
        report(kDuplicateComponent);
        return 0;
    }
    if (inserted != kDteSuccess) {
        report(inserted);
        return 0;
    }
    report(kDteSuccess);
    return database;
}

DteStatus DteDbInsertGroup(DteHandle database, DmiId componentId, DteGroupRecord* record)
{
    if (record == nullptr) {
        return kRowGroupMissing;
    }
    if (DteGetHandleType(database) != dte_handle_type::kDatabase) {
        return kNotADatabaseList;
    }
    DteDbWriteGuard guard(database);
    DteComponentRecord* component = DteDbComponent(database, componentId);
    if (component == nullptr) {
        return kComponentNotFound;
    }
    if (!ensureList(component->groups, dte_handle_type::kGroupList)) {
        return kDatabaseNotMade;
    }
    const DteStatus inserted = insertSorted(component->groups, record->id, record);
    return inserted == kDuplicateKey ? kDuplicateGroup : inserted;
}

DteStatus DteDbInsertAttribute(DteHandle database, DmiId componentId, DmiId groupId, DteAttributeRecord* record)
{
    if (record == nullptr) {
        return kRowAttributeMissing;
    }
    if (DteGetHandleType(database) != dte_handle_type::kDatabase) {
        return kNotADatabaseList;
    }
    DteDbWriteGuard guard(database);
    DteComponentRecord* component = DteDbComponent(database, componentId);
    if (component == nullptr) {
        return kComponentNotFound;
    }
    DteGroupRecord* group = DteDbGroup(component, groupId);
    if (group == nullptr) {
        return kGroupNotFound;
    }
    if (!ensureList(group->attributes, dte_handle_type::kAttributeList)) {
        return kDatabaseNotMade;
    }
    const DteStatus inserted = insertSorted(group->attributes, record->id, record);
    return inserted == kDuplicateKey ? kDuplicateAttribute : inserted;
}
