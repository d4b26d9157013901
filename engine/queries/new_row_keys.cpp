// The new-row test: whether the key values a tester gave for a new row already stand in a row of
// the group in the internal database.
#include <new>
#include <vector>

#include "dmi/dmistruct.h"
#include "engine/dte_connection.h"
#include "engine/dte_queries.h"
#include "queries/db_walk.h"

namespace {

// The entries of the given list that are the group's keys, in key order: walking the given
// entries, an entry is taken when its id is the group's next key id.
std::vector<const DmiAttributeData*> takenKeys(const DteGroupRecord& group, const DmiAttributeValues& given)
{
    std::vector<const DmiAttributeData*> taken;
    std::uint32_t next = 0;
    for (std::uint32_t i = 0; given.list != nullptr && i < given.count && next < group.keyCount; ++i) {
        if (group.keyIds != nullptr && given.list[i].id == group.keyIds[next]) {
            taken.push_back(&given.list[i]);
            ++next;
        }
    }
    return taken;
}

// Copies of the entries into a new values list; null when out of memory.
DmiAttributeValues* copyOf(const std::vector<const DmiAttributeData*>& entries)
{
    DmiAttributeValues* values = DteAllocAttributeValues(static_cast<std::uint32_t>(entries.size()));
    if (values == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < values->count; ++i) {
        DmiAttributeValues one{1, const_cast<DmiAttributeData*>(entries[i])};
        DmiAttributeValues slot{1, &values->list[i]};
        if (DteCopyAttributeValues(&slot, &one) == 0) {
            DteFreeAttributeValues(values, 1);
            return nullptr;
        }
    }
    return values;
}

// True when some row 1..rowCount holds every taken key value.
bool someRowHolds(const DteGroupRecord& group, const std::vector<const DmiAttributeData*>& taken)
{
    for (std::uint32_t row = 1; row <= group.rowCount; ++row) {
        bool matches = true;
        for (const DmiAttributeData* key : taken) {
            const DteAttributeRecord* attribute = DteDbRead::attribute(group, key->id);
            const DmiDataUnion* held = attribute != nullptr ? DteDbRead::rowValue(*attribute, row) : nullptr;
            if (DteEqualDataUnions(held, &key->data) == 0) {
                matches = false;
                break;
            }
        }
        if (matches) {
            return true;
        }
    }
    return false;
}

}  // namespace

DteKeyValueList* DteCheckNewRowKeys(DteRequestBlock* block)
{
    if (block == nullptr || block->keyList == nullptr || block->connection == nullptr) {
        return nullptr;
    }
    const DteHandle database = DteGetConnectionDatabase(block->connection);
    DteDbRead db(database);
    const DteComponentRecord* component = db.component(block->componentId);
    const DteGroupRecord* group = component != nullptr ? DteDbRead::group(*component, block->groupId) : nullptr;
    std::vector<const DmiAttributeData*> taken;
    try {
        if (group != nullptr) {
            taken = takenKeys(*group, *block->keyList);
        } else {
            // A group the internal database does not hold has no row to clash with: the keys
            // are handed back as given.
            for (std::uint32_t i = 0; block->keyList->list != nullptr && i < block->keyList->count; ++i) {
                taken.push_back(&block->keyList->list[i]);
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (group != nullptr && someRowHolds(*group, taken)) {
        return nullptr;
    }
    auto* list = new (std::nothrow) DteKeyValueList(block->componentId, block->groupId, database);
    if (list == nullptr) {
        return nullptr;
    }
    DmiAttributeValues* values = copyOf(taken);
    if (values == nullptr) {
        delete list;
        return nullptr;
    }
    list->AdoptValues(values);
    return list;
}
