// Values of the internal database for the windows: an attribute's value in a row, and the key
// values of a row. Both read the row after the block's row (rows from 1) and answer copies.
#include <memory>
#include <new>

#include "dmi/dmistruct.h"
#include "engine/dte_queries.h"
#include "queries/db_walk.h"
#include "queries/query_buffers.h"
#include "queries/query_path.h"

using namespace dte_query_status;

namespace {

// A deep copy of one value into `target` (its old value freed first); false when out of memory.
bool copyValue(DmiAttributeData& target, DmiId id, const DmiDataUnion& source)
{
    DmiAttributeData from{id, source};
    DmiAttributeValues one{1, &from};
    DmiAttributeValues into{1, &target};
    DteFreeDataUnion(&target.data, 0);
    return DteCopyAttributeValues(&into, &one) != 0;
}

// The group of the block's component (hidden components give none), or null.
const DteGroupRecord* groupFor(const DteRequestBlock& block, const DteDbRead& db)
{
    const DteComponentRecord* component = db.component(block.componentId);
    if (component == nullptr || DteHiddenByMode(block, *component)) {
        return nullptr;
    }
    return DteDbRead::group(*component, block.groupId);
}

bool pastLastRow(const DteGroupRecord& group, std::uint32_t row) { return row == 0 || row > group.rowCount; }

// Where a key value's pointer points: the number itself, or the string or date it holds.
void* keyPointer(DmiDataUnion& value)
{
    switch (value.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER:
    case DMI_DATATYPE_INTEGER64: return &value.value;
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING: return value.value.str;
    case DMI_DATATYPE_DATE: return value.value.date;
    default: return nullptr;
    }
}

// The value of the block's attribute in the row, as a copy; null when there is none.
DteValueRecord* valueOf(DteRequestBlock& block, const DteDbRead& db, std::uint32_t row)
{
    block.status = kAttributeNotFound;
    const DteGroupRecord* group = groupFor(block, db);
    const DteAttributeRecord* attribute = group != nullptr ? DteDbRead::attribute(*group, block.attributeId) : nullptr;
    if (attribute == nullptr) {
        return nullptr;
    }
    if (pastLastRow(*group, row)) {
        block.status = kRowNotFound;
        return nullptr;
    }
    const DmiDataUnion* held = DteDbRead::rowValue(*attribute, row);
    if (held == nullptr || held->type == 0) {
        return nullptr;
    }
    auto* answer = new (std::nothrow) DteValueRecord;
    DmiAttributeData copy{};
    if (answer == nullptr || !copyValue(copy, attribute->id, *held) ||
        (answer->value = DteResetDataUnion(nullptr)) == nullptr) {
        DteFreeDataUnion(&copy.data, 0);
        delete answer;
        return nullptr;
    }
    *answer->value = copy.data;
    answer->attributeId = attribute->id;
    answer->type = held->type;
    block.status = (attribute->access & kDteAccessMask) == kDteAccessWriteOnly ? kWriteOnlyRead : kDteSuccess;
    return answer;
}

// Copies of the key values of the row with pointers into them; null when a key has no value.
DteRowKeyCopies* keysOf(DteRequestBlock& block, const DteDbRead& db, std::uint32_t row)
{
    const DteGroupRecord* group = groupFor(block, db);
    if (group == nullptr || group->keyIds == nullptr || group->keyCount == 0) {
        return nullptr;
    }
    auto keys = std::make_unique<DteRowKeyCopies>();
    keys->values = DteAllocAttributeValues(group->keyCount);
    if (keys->values == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < group->keyCount; ++i) {
        const DteAttributeRecord* key = DteDbRead::attribute(*group, group->keyIds[i]);
        const DmiDataUnion* held = key != nullptr ? DteDbRead::rowValue(*key, row) : nullptr;
        DmiAttributeData& entry = keys->values->list[i];
        void* pointer = held != nullptr && copyValue(entry, key->id, *held) ? keyPointer(entry.data) : nullptr;
        if (pointer == nullptr) {
            return nullptr;
        }
        keys->pointers.push_back(pointer);
    }
    return keys.release();
}

}  // namespace

const DteValueRecord* DteDbGetAttributeValue(DteRequestBlock* block)
{
    DteKeepValueRecord(nullptr);
    if (block == nullptr) {
        return nullptr;
    }
    const std::uint32_t row = DteStepRow(*block);
    return DteKeepValueRecord(DteWithDatabase(block, [&](const DteDbRead& db) { return valueOf(*block, db, row); }));
}

void* const* DteGetRowKeyValues(DteRequestBlock* block)
{
    DteKeepRowKeyValues(nullptr);
    if (block == nullptr) {
        return nullptr;
    }
    const std::uint32_t row = DteStepRow(*block);
    try {
        return DteKeepRowKeyValues(DteWithDatabase(block, [&](const DteDbRead& db) { return keysOf(*block, db, row); }));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
