// Walking the records of an engine database in order, under its read guard.
#include "queries/db_walk.h"

namespace {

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

DteDbRead::DteDbRead(DteHandle database) : guard_(database)
{
    auto list = guard_.held() ? DteLookupHandle(database) : nullptr;
    if (list && list->type() == dte_handle_type::kDatabase) {
        list_ = std::move(list);
        database_ = database;
    }
}

DteComponentRecord* DteDbRead::component(DmiId id) const { return isDatabase() ? DteDbComponent(database_, id) : nullptr; }

DteComponentRecord* DteDbRead::firstComponent(bool installedOnly) const
{
    if (!isDatabase()) {
        return nullptr;
    }
    return after<DteComponentRecord>(*list_, true, 0, [&](const DteComponentRecord& c) { return !installedOnly || installed(c); });
}

DteComponentRecord* DteDbRead::componentAfter(DmiId id, bool installedOnly) const
{
    if (!isDatabase()) {
        return nullptr;
    }
    return after<DteComponentRecord>(*list_, false, id, [&](const DteComponentRecord& c) { return !installedOnly || installed(c); });
}

DteGroupRecord* DteDbRead::group(const DteComponentRecord& component, DmiId id) { return DteDbGroup(&component, id); }

DteGroupRecord* DteDbRead::firstGroup(const DteComponentRecord& component)
{
    return afterIn<DteGroupRecord>(component.groups, true, 0);
}

DteGroupRecord* DteDbRead::groupAfter(const DteComponentRecord& component, DmiId id)
{
    return afterIn<DteGroupRecord>(component.groups, false, id);
}

DteAttributeRecord* DteDbRead::attribute(const DteGroupRecord& group, DmiId id) { return DteDbAttribute(&group, id); }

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
    return row != 0 ? DteDbRowValue(&attribute, row) : nullptr;
}
