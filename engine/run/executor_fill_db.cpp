// The executor's and the command classes' reads of a connection's internal database.
#include "run/executor_fill_db.h"

#include "connections/connection.h"
#include "database/database.h"
#include "dmi/dmistruct.h"
#include "engine/dte_request.h"
#include "engine/dte_tel.h"
#include "pool/handle_table.h"

namespace {

bool isKey(const DteGroupRecord& group, DmiId id)
{
    for (std::uint32_t i = 0; group.keyIds != nullptr && i < group.keyCount; ++i) {
        if (group.keyIds[i] == id) {
            return true;
        }
    }
    return false;
}

bool isString(std::uint32_t type) { return type == DMI_DATATYPE_OCTETSTRING || type == DMI_DATATYPE_DISPLAYSTRING; }

// The group's first attribute, in attribute-list order, that `wanted` accepts; null when none.
// The caller holds the database's guard.
template <typename Wanted>
const DteAttributeRecord* firstAttribute(const DteGroupRecord* group, Wanted wanted)
{
    const DteAttributeRecord* found = nullptr;
    if (group == nullptr) {
        return nullptr;
    }
    if (auto list = DteLookupHandle(group->attributes)) {
        list->forEach([&](DteListCell& cell) {
            const auto* attribute = static_cast<const DteAttributeRecord*>(cell.data);
            if (found == nullptr && attribute != nullptr && wanted(*attribute)) {
                found = attribute;
            }
        });
    }
    return found;
}

template <typename Wanted>
DmiId firstAttributeId(DteHandle database, DmiId componentId, DmiId groupId, Wanted wanted)
{
    DteDbReadGuard guard(database);
    const DteAttributeRecord* found = firstAttribute(DteDbGroup(database, componentId, groupId), wanted);
    return found != nullptr ? found->id : 0;
}

// The value of the attribute's first stored row (the lowest row that holds one); null when none.
const DmiDataUnion* firstStoredValue(const DteAttributeRecord* attribute)
{
    if (attribute == nullptr) {
        return nullptr;
    }
    std::uint32_t key = 0;
    return static_cast<const DmiDataUnion*>(DteHandleFirst(attribute->rowValues, &key));
}

}  // namespace

DteHandle DteInternalDatabaseOf(const DteConnection* connection)
{
    return connection != nullptr ? connection->internalDatabase.load() : 0;
}

DteHandle DteRecordDatabase(const DteTelCommand& record)
{
    const DteConnectionRef c = record.connectionId != 0 ? DteAcquireConnectionById(record.connectionId)
                                                        : DteAcquireConnectionByNumber(record.connectionNumber);
    return DteInternalDatabaseOf(c.get());
}

DmiId DteFindWriteOnlyAttribute(DteHandle database, DmiId componentId, DmiId groupId)
{
    return firstAttributeId(database, componentId, groupId,
                            [](const DteAttributeRecord& a) { return DteAccessKind(a.access) == kDteAccessWriteOnly; });
}

DmiId DteFindReadOnlyAttribute(DteHandle database, DmiId componentId, DmiId groupId)
{
    return firstAttributeId(database, componentId, groupId,
                            [](const DteAttributeRecord& a) { return DteAccessKind(a.access) == kDteAccessReadOnly; });
}

DmiId DteFindUnsupportedAttribute(DteHandle database, DmiId componentId, DmiId groupId)
{
    return firstAttributeId(database, componentId, groupId,
                            [](const DteAttributeRecord& a) { return (a.access & kDteAccessUnsupported) != 0; });
}

bool DteFindNonKeyStringAttribute(DteHandle database, DmiId componentId, DmiId groupId, DmiId& id,
                                  std::uint32_t& maxSize)
{
    DteDbReadGuard guard(database);
    const DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    const DteAttributeRecord* found = firstAttribute(
        group, [&](const DteAttributeRecord& a) { return isString(a.type) && !isKey(*group, a.id); });
    if (found == nullptr) {
        return false;
    }
    id = found->id;
    maxSize = found->maxSize;
    return true;
}

bool DteValuesNameGroupString(DteHandle database, DmiId componentId, DmiId groupId, const DmiAttributeValues* values)
{
    if (values == nullptr || values->list == nullptr) {
        return false;
    }
    DteDbReadGuard guard(database);
    const DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    for (std::uint32_t i = 0; group != nullptr && i < values->count; ++i) {
        const DteAttributeRecord* attribute = DteDbAttribute(group, values->list[i].id);
        if (attribute != nullptr && isString(attribute->type)) {
            return true;
        }
    }
    return false;
}

std::uint32_t DteFirstKeyType(DteHandle database, DmiId componentId, DmiId groupId)
{
    DteDbReadGuard guard(database);
    const DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    if (group == nullptr || group->keyIds == nullptr || group->keyCount == 0) {
        return 0;
    }
    const DteAttributeRecord* attribute = DteDbAttribute(group, group->keyIds[0]);
    return attribute != nullptr ? attribute->type : 0;
}

void DteCopyFirstStoredKeyValues(DteHandle database, DmiId componentId, DmiId groupId, DmiAttributeValues* keys)
{
    if (keys == nullptr || keys->list == nullptr) {
        return;
    }
    DteDbReadGuard guard(database);
    const DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    for (std::uint32_t i = 0; group != nullptr && i < keys->count; ++i) {
        DmiAttributeData& key = keys->list[i];
        const DmiDataUnion* stored = firstStoredValue(DteDbAttribute(group, key.id));
        if (stored == nullptr) {
            continue;
        }
        DmiAttributeData from{key.id, *stored};
        DmiAttributeValues one{1, &from};
        DmiAttributeValues into{1, &key};
        DteFreeDataUnion(&key.data, 0);
        DteCopyAttributeValues(&into, &one);
    }
}

bool DteFillRequestKeys(const DteGroupRecord* group, DteRequestBlock* block)
{
    if (group == nullptr || block == nullptr || group->keyIds == nullptr || group->keyCount == 0) {
        return true;
    }
    DmiAttributeValues* keys = DteAllocAttributeValues(group->keyCount);
    if (keys == nullptr) {
        return false;
    }
    DteFillValuesFromDb(group, keys, block->row);
    DteFreeAttributeValues(block->keyList, 1);
    block->keyList = keys;
    return true;
}

DmiAttributeValues* DteKeysOfRow(DteHandle database, DmiId componentId, DmiId groupId, std::uint32_t row)
{
    DteDbReadGuard guard(database);
    const DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    DteRequestBlock block;
    block.row = row;
    if (group == nullptr || !DteFillRequestKeys(group, &block)) {
        return nullptr;
    }
    return block.keyList;
}

bool DteGroupInDatabase(DteHandle database, DmiId componentId, DmiId groupId, DmiString** className)
{
    DteDbReadGuard guard(database);
    const DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    if (group == nullptr) {
        return false;
    }
    if (className != nullptr && group->className != nullptr) {
        DteCopyDmiString(className, group->className);
    }
    return true;
}

void DteStoreSetValues(DteHandle database, DmiId componentId, DmiId groupId, std::uint32_t row,
                       const DmiAttributeValues* values)
{
    if (values == nullptr || values->list == nullptr) {
        return;
    }
    DteDbWriteGuard guard(database);
    DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    if (group == nullptr || row == 0 || row > group->rowCount) {
        return;
    }
    for (std::uint32_t i = 0; i < values->count; ++i) {
        DteDbStoreRowValue(group, values->list[i], row);
    }
}
