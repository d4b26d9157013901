// The browse scan's sorted inserts: each new record goes before the first one with a larger id,
// else at the end, so the cache lists ids in ascending order. A page finds its list once under
// the database's write guard; the single inserts are pages of one record.
#include "database/db_inserts.h"

#include "database/database.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"

using namespace dte_status;

namespace {

// The database's component list; null when the handle is no database.
std::shared_ptr<DteKeyedList> componentsOf(DteHandle database)
{
    auto list = DteLookupHandle(database);
    return list && list->type() == dte_handle_type::kDatabase ? list : nullptr;
}

// The record under the id in the list; the scan's pages name the parents in list order, so the
// cell found last is tried first.
template <typename Record>
Record* near(const std::shared_ptr<DteKeyedList>& list, DmiId id)
{
    return list ? static_cast<Record*>(list->findNear(id)) : nullptr;
}

}  // namespace

bool DteDbListInserts::useComponents(std::shared_ptr<DteKeyedList> list)
{
    list_ = std::move(list);
    return list_ != nullptr;
}

void DteDbListInserts::useList(DteHandle& slot, DteHandleType type)
{
    if (slot == 0 && (slot = DteCreateHandle(type)) == 0) {
        status_ = kDatabaseNotMade;
        return;
    }
    list_ = DteLookupHandle(slot);
    if (!list_) {
        status_ = kListNotFound;
    }
}

DteStatus DteDbListInserts::insert(DmiId id, void* record)
{
    if (status_ != kDteSuccess) {
        return status_;
    }
    const DteStatus inserted = list_->insertInOrder(id, record);
    return inserted == kDuplicateKey ? duplicate_ : inserted;
}

DteDbComponentInserts::DteDbComponentInserts(DteHandle database) : DteDbListInserts(database, kDuplicateComponent)
{
    if (!useComponents(componentsOf(database))) {
        refuse(kNotADatabase);
    }
}

DteStatus DteDbComponentInserts::insert(DteComponentRecord* record)
{
    if (record == nullptr) {
        return kNullComponent;
    }
    if (record->id == 0) {
        return kInvalidComponentId;
    }
    return DteDbListInserts::insert(record->id, record);
}

DteDbGroupInserts::DteDbGroupInserts(DteHandle database, DmiId componentId)
    : DteDbListInserts(database, kDuplicateGroup)
{
    const auto components = componentsOf(database);
    if (!components) {
        refuse(kNotADatabaseList);
        return;
    }
    DteComponentRecord* component = near<DteComponentRecord>(components, componentId);
    if (component == nullptr) {
        refuse(kComponentNotFound);
        return;
    }
    useList(component->groups, dte_handle_type::kGroupList);
}

DteStatus DteDbGroupInserts::insert(DteGroupRecord* record)
{
    return record == nullptr ? kRowGroupMissing : DteDbListInserts::insert(record->id, record);
}

DteDbAttributeInserts::DteDbAttributeInserts(DteHandle database, DmiId componentId, DmiId groupId)
    : DteDbListInserts(database, kDuplicateAttribute)
{
    const auto components = componentsOf(database);
    if (!components) {
        refuse(kNotADatabaseList);
        return;
    }
    DteGroupRecord* group = nullptr;
    if (DteComponentRecord* component = near<DteComponentRecord>(components, componentId)) {
        group = component->groups != 0 ? near<DteGroupRecord>(DteLookupHandle(component->groups), groupId) : nullptr;
    } else {
        refuse(kComponentNotFound);
        return;
    }
    if (group == nullptr) {
        refuse(kGroupNotFound);
        return;
    }
    useList(group->attributes, dte_handle_type::kAttributeList);
}

DteStatus DteDbAttributeInserts::insert(DteAttributeRecord* record)
{
    return record == nullptr ? kRowAttributeMissing : DteDbListInserts::insert(record->id, record);
}

DteHandle DteDbInsertComponent(DteHandle database, DteComponentRecord* record, DteStatus* status)
{
    DteStatus result = record == nullptr ? kNullComponent : record->id == 0 ? kInvalidComponentId : kDteSuccess;
    if (result == kDteSuccess && database == 0) {
        database = DteCreateDatabase();
        result = database == 0 ? kDatabaseNotMade : kDteSuccess;
    }
    if (result == kDteSuccess) {
        result = DteDbComponentInserts(database).insert(record);
    }
    if (status != nullptr) {
        *status = result;
    }
    return result == kDteSuccess ? database : 0;
}

DteStatus DteDbInsertGroup(DteHandle database, DmiId componentId, DteGroupRecord* record)
{
    return record == nullptr ? kRowGroupMissing : DteDbGroupInserts(database, componentId).insert(record);
}

DteStatus DteDbInsertAttribute(DteHandle database, DmiId componentId, DmiId groupId, DteAttributeRecord* record)
{
    return record == nullptr ? kRowAttributeMissing : DteDbAttributeInserts(database, componentId, groupId).insert(record);
}
