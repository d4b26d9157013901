// Finding records in an engine database by id, in database order.
#include "queries/db_walk.h"

namespace {

// The record with the id in a list of records that carry an id; null when none.
template <typename Record>
Record* byId(DteHandle handle, DmiId id)
{
    Record* found = nullptr;
    if (auto list = DteLookupHandle(handle)) {
        list->forEach([&](DteListCell& cell) {
            if (found == nullptr && cell.data != nullptr && static_cast<Record*>(cell.data)->id == id) {
                found = static_cast<Record*>(cell.data);
            }
        });
    }
    return found;
}

// The first record that `wanted` accepts after the one with the id (from the start for
// `fromStart`); null at the end or when no record has the id.
template <typename Record, typename Wanted>
Record* after(DteKeyedList& list, bool fromStart, DmiId id, Wanted wanted)
{
    Record* found = nullptr;
    bool passed = fromStart;
    list.forEach([&](DteListCell& cell) {
        auto* record = static_cast<Record*>(cell.data);
        if (found != nullptr || record == nullptr) {
            return;
        }
        if (!passed) {
            passed = record->id == id;
        } else if (wanted(*record)) {
            found = record;
        }
    });
    return found;
}

template <typename Record>
Record* afterIn(DteHandle handle, bool fromStart, DmiId id)
{
    auto list = DteLookupHandle(handle);
    return list ? after<Record>(*list, fromStart, id, [](const Record&) { return true; }) : nullptr;
}

bool installed(const DteComponentRecord& c) { return c.installed == 1; }

}  // namespace

DteDbRead::DteDbRead(DteHandle database)
{
    auto list = DteLookupHandle(database);
    if (list && list->type() == dte_handle_type::kDatabase) {
        list_ = std::move(list);
        lock_ = std::unique_lock<DteListLock>(list_->lock());
    }
}

DteComponentRecord* DteDbRead::component(DmiId id) const
{
    DteComponentRecord* found = nullptr;
    forEachComponent([&](DteComponentRecord& c) {
        if (found == nullptr && c.id == id) {
            found = &c;
        }
    });
    return found;
}

DteComponentRecord* DteDbRead::firstComponent(bool installedOnly) const
{
    if (list_ == nullptr) {
        return nullptr;
    }
    return after<DteComponentRecord>(*list_, true, 0, [&](const DteComponentRecord& c) { return !installedOnly || installed(c); });
}

DteComponentRecord* DteDbRead::componentAfter(DmiId id, bool installedOnly) const
{
    if (list_ == nullptr) {
        return nullptr;
    }
    return after<DteComponentRecord>(*list_, false, id, [&](const DteComponentRecord& c) { return !installedOnly || installed(c); });
}

DteGroupRecord* DteDbRead::group(const DteComponentRecord& component, DmiId id)
{
    return byId<DteGroupRecord>(component.groups, id);
}

DteGroupRecord* DteDbRead::firstGroup(const DteComponentRecord& component)
{
    return afterIn<DteGroupRecord>(component.groups, true, 0);
}

DteGroupRecord* DteDbRead::groupAfter(const DteComponentRecord& component, DmiId id)
{
    return afterIn<DteGroupRecord>(component.groups, false, id);
}

DteAttributeRecord* DteDbRead::attribute(const DteGroupRecord& group, DmiId id)
{
    return byId<DteAttributeRecord>(group.attributes, id);
}

DteAttributeRecord* DteDbRead::firstAttribute(const DteGroupRecord& group)
{
    return afterIn<DteAttributeRecord>(group.attributes, true, 0);
}

DteAttributeRecord* DteDbRead::attributeAfter(const DteGroupRecord& group, DmiId id)
{
    return afterIn<DteAttributeRecord>(group.attributes, false, id);
}

DmiDataUnion* DteDbRead::rowValue(const DteAttributeRecord& attribute, std::uint32_t row)
{
    return row != 0 ? static_cast<DmiDataUnion*>(DteHandleFind(attribute.rowValues, row)) : nullptr;
}
