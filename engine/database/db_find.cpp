// Finding the records of a database, and the row values of an attribute.
#include <algorithm>

#include "database/database.h"
#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"

// Takes no guard itself, so the record is usable only while the caller holds the database's guard.
// The type check comes first because the cells of other lists hold other records, which the cast
// below would pass off as components.
DteComponentRecord* DteDbComponent(DteHandle database, DmiId componentId)
{
    if (DteGetHandleType(database) != dte_handle_type::kDatabase) {
        return nullptr;
    }
    return static_cast<DteComponentRecord*>(DteHandleFind(database, componentId));
}

DteGroupRecord* DteDbGroup(const DteComponentRecord* component, DmiId groupId)
{
    if (component == nullptr || component->groups == 0) {
        return nullptr;
    }
    return static_cast<DteGroupRecord*>(DteHandleFind(component->groups, groupId));
}

// An unknown component needs no check here: the lookup answers null, and the overload above turns
// that into null.
DteGroupRecord* DteDbGroup(DteHandle database, DmiId componentId, DmiId groupId)
{
    return DteDbGroup(DteDbComponent(database, componentId), groupId);
}

DteAttributeRecord* DteDbAttribute(const DteGroupRecord* group, DmiId attributeId)
{
    if (group == nullptr || group->attributes == 0) {
        return nullptr;
    }
    return static_cast<DteAttributeRecord*>(DteHandleFind(group->attributes, attributeId));
}

// Rows are mostly read one after another (an install stores them row by row, a window reads a
// table down), so the row found last and the one after it are tried before a walk from the start.
DmiDataUnion* DteDbRowValue(const DteAttributeRecord* attribute, std::uint32_t row)
{
    // A rowValues of 0 means that no list exists yet; DteDbSetRowValue makes it with the first
    // value.
    if (attribute == nullptr || attribute->rowValues == 0) {
        return nullptr;
    }
    auto list = DteLookupHandle(attribute->rowValues);
    return list ? static_cast<DmiDataUnion*>(list->findNear(row)) : nullptr;
}

DmiId DteDbLastComponentId(DteHandle database)
{
    std::uint32_t key = 0;
    const auto* last = static_cast<const DteComponentRecord*>(DteHandleLast(database, &key));
    // The answer is the id of the last cell's record, not its key, and is the largest id only
    // while the list is in ascending order. With no last record it is 0.
    return last != nullptr ? last->id : 0;
}

bool DteDbSetRowValue(DteAttributeRecord* attribute, std::uint32_t row, const DmiDataUnion& value)
{
    if (attribute == nullptr) {
        return false;
    }
    if (attribute->rowValues == 0 && (attribute->rowValues = DteCreateHandle(dte_handle_type::kRowValues)) == 0) {
        return false;
    }
    DmiDataUnion* existing = DteDbRowValue(attribute, row);
    if (existing != nullptr) {
        return DteStoreDataUnion(&existing, value);
    }
    DmiDataUnion* made = nullptr;
    if (!DteStoreDataUnion(&made, value)) {
        DteFreeDataUnion(made, 1);
        return false;
    }
    // The value goes to the end whatever its row, so storing rows 1, 3, 2 leaves the keys in that
    // order. Until the append succeeds the union belongs to this function, which must free it.
    if (DteHandleAppend(attribute->rowValues, row, made) != kDteSuccess) {
        DteFreeDataUnion(made, 1);
        return false;
    }
    return true;
}

// A value for an attribute the group does not have is skipped and counts as success, whereas
// DteDbAddRow reports it.
bool DteDbStoreRowValue(DteGroupRecord* group, const DmiAttributeData& value, std::uint32_t row)
{
    DteAttributeRecord* attribute = DteDbAttribute(group, value.id);
    return attribute == nullptr || DteDbSetRowValue(attribute, row, value.data);
}

// Entry i gets the id and value of the group's key i, whatever id it had before. With 3 keys and 2
// entries, two are filled; a key without a value in this row leaves its entry untouched.
void DteFillValuesFromDb(const DteGroupRecord* group, DmiAttributeValues* values, std::uint32_t row)
{
    if (group == nullptr || values == nullptr || values->list == nullptr) {
        return;
    }
    const std::uint32_t n = std::min(values->count, group->keyIds != nullptr ? group->keyCount : 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const DteAttributeRecord* attribute = DteDbAttribute(group, group->keyIds[i]);
        const DmiDataUnion* value = DteDbRowValue(attribute, row);
        if (value == nullptr) {
            continue;
        }
        DmiAttributeData& entry = values->list[i];
        DmiDataUnion* slot = &entry.data;
        DteResetDataUnion(slot);
        entry.id = attribute->id;
        DteStoreDataUnion(&slot, *value);
    }
}
