// Key lists: the key values of one row of a group.
#include <new>
#include <vector>

#include "dmi/dmistruct.h"
#include "engine/dte_key_values.h"
#include "tel/tel_command.h"

DteKeyValueList::DteKeyValueList(const DteKeyValueList& other)
    : database(other.database), componentId(other.componentId), groupId(other.groupId), word(other.word)
{
    if (other.values != nullptr) {
        values = DteAllocAttributeValues(other.values->count);
        if (values != nullptr && DteCopyAttributeValues(values, other.values) == 0) {
            DteFreeAttributeValues(values, 1);
            values = nullptr;
        }
    }
    if (!other.pointers_.empty()) {
        GetValuePointers();
    }
}

DteKeyValueList::DteKeyValueList(DmiId component, DmiId group, DteHandle db)
    : database(db), componentId(component), groupId(group)
{
}

DteKeyValueList::~DteKeyValueList() { DteFreeAttributeValues(values, 1); }

void DteKeyValueList::AdoptValues(DmiAttributeValues* adopted)
{
    if (adopted == values) {
        return;
    }
    DteFreeAttributeValues(values, 1);
    values = adopted;
    pointers_.clear();
}

bool DteKeyValueList::SetCount(std::uint32_t n)
{
    AdoptValues(DteAllocAttributeValues(n));
    return values != nullptr;
}

void DteKeyValueList::FillFromDatabase(const DmiAttributeValues* source)
{
    std::vector<DmiId> keyIds;
    try {
        if (!DteLookUpGroupKeyIds(database, componentId, groupId, keyIds)) {
            return;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!SetCount(static_cast<std::uint32_t>(keyIds.size())) || source == nullptr) {
        return;
    }
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < source->count && next < keyIds.size(); ++i) {
        const DmiAttributeData& entry = source->list[i];
        if (entry.id != keyIds[next]) {
            continue;
        }
        DmiAttributeValues one{1, const_cast<DmiAttributeData*>(&entry)};
        DmiAttributeValues slot{1, &values->list[next]};
        DteCopyAttributeValues(&slot, &one);
        ++next;
    }
}

void* const* DteKeyValueList::GetValuePointers()
{
    pointers_.clear();
    if (values == nullptr || values->count == 0) {
        return nullptr;
    }
    try {
        pointers_.reserve(values->count);
        for (std::uint32_t i = 0; i < values->count; ++i) {
            DmiDataUnion& data = values->list[i].data;
            switch (data.type) {
            case DMI_DATATYPE_COUNTER:
            case DMI_DATATYPE_COUNTER64:
            case DMI_DATATYPE_GAUGE:
            case DMI_DATATYPE_INTEGER:
            case DMI_DATATYPE_INTEGER64:
                pointers_.push_back(&data.value);
                break;
            case DMI_DATATYPE_OCTETSTRING:
            case DMI_DATATYPE_DISPLAYSTRING:
                pointers_.push_back(data.value.str);
                break;
            case DMI_DATATYPE_DATE:
                pointers_.push_back(data.value.date);
                break;
            default:
                pointers_.clear();
                return nullptr;
            }
        }
    } catch (const std::bad_alloc&) {
        pointers_.clear();
        return nullptr;
    }
    return pointers_.data();
}
