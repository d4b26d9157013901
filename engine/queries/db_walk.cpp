// Walking the records of an engine database in order, under its read guard.
#include "queries/db_walk.h"

namespace {

// The first record that `wanted` accepts after the one with the id (from the start for
// `fromStart`); null at the end or when no record has the id. Ids are unique within a list, so a
// walk that asks for the record after the one it was given last takes one step per call.
template <typename Record, typename Wanted>
Record* after(DteKeyedList& list, bool fromStart, DmiId id, Wanted wanted)
{
    const auto accepts = [&wanted](void* data) { return wanted(*static_cast<const Record*>(data)); };
    if (fromStart) {
        return static_cast<Record*>(list.firstData(accepts));
    }
    const auto named = [id](void* data) { return static_cast<const Record*>(data)->id == id; };
    return static_cast<Record*>(list.dataAfter(named, accepts));
}

template <typename Record>
Record* afterIn(DteHandle handle, bool fromStart, DmiId id)
{
    auto list = DteLookupHandle(handle);
    return list ? after<Record>(*list, fromStart, id, [](const Record&) { return true; }) : nullptr;
}

bool installed(const DteComponentRecord& c) { return c.installed == 1; }

// The record under the key in the list; keys are the records' unique ids, and the windows ask for
// one record many times in a row (every group or attribute read names its component), so the
// cell found last is tried first.
template <typename Record>
Record* near(DteHandle handle, DmiId id)
{
    auto list = handle != 0 ? DteLookupHandle(handle) : nullptr;
    return list ? static_cast<Record*>(list->findNear(id)) : nullptr;
}

}  // namespace

DteDbRead::DteDbRead(DteHandle database) : guard_(database)
{
    auto list = guard_.held() ? DteLookupHandle(database) : nullptr;
    if (list && list->type() == dte_handle_type::kDatabase) {
        list_ = std::move(list);
        database_ = database;
    }
}

DteComponentRecord* DteDbRead::component(DmiId id) const
{
    return isDatabase() ? static_cast<DteComponentRecord*>(list_->findNear(id)) : nullptr;
}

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

DteGroupRecord* DteDbRead::group(const DteComponentRecord& component, DmiId id)
{
    return near<DteGroupRecord>(component.groups, id);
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
    return near<DteAttributeRecord>(group.attributes, id);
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
    // Row values are keyed by their unique row numbers, and the windows read them row after row.
    return row != 0 ? near<DmiDataUnion>(attribute.rowValues, row) : nullptr;
}
