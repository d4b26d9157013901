// The row commands: DmiAddRow and DmiDeleteRow of stored groups (rows of instrumented groups
// go to their instrumentation, see service_ci.cpp).
#include "service_support.h"

#include "store/sqlite_store.h"
#include "values.h"

namespace dmispd {

using namespace support;

namespace {

// The stored keyed group a row command names, its keys checked; `unable` when it has no keys.
DmiErrorStatus keyedGroup(Database& db, const DmiRowData& row, DmiErrorStatus unable, Group*& out) {
    Component* c = db.component(row.compId);
    if (c == nullptr) return DMIERR_COMPONENT_NOT_FOUND;
    Group* g = findGroup(*c, row.groupId);
    if (g == nullptr) return DMIERR_GROUP_NOT_FOUND;
    if (g->keys.empty()) return unable;
    if (row.keyList == nullptr || row.keyList->count == 0) return DMIERR_ILLEGAL_KEYS;
    if (const DmiErrorStatus s = checkKeys(*g, *row.keyList)) return s;
    out = g;
    return 0;
}

}  // namespace

Result Service::doAddRow(const ClientInfo& client, Reader& r) {
    OwnedRow row(r.rowDataPtr());
    if (badArgs(r)) return malformed();
    if (!row) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (auto routed = ciRowChange(true, *row)) return *routed;
    ChangeLock lock(writeMutex_, dbMutex_);
    Group* g = nullptr;
    if (const DmiErrorStatus s = keyedGroup(db_, *row, DMIERR_UNABLE_TO_ADD_ROW, g)) return fail(s);
    if (findRow(*g, *row->keyList) >= 0) return fail(DMIERR_ILLEGAL_KEYS);
    if (remoteGrowthRefused(client)) return fail(DMIERR_OUT_OF_MEMORY);

    Row added;
    added.values.resize(g->attributes.size());
    for (std::size_t i = 0; i < g->attributes.size(); ++i) added.values[i] = g->attributes[i].initial;
    if (row->values != nullptr) {
        for (std::uint32_t i = 0; i < row->values->count; ++i) {
            const DmiAttributeData& d = row->values->list[i];
            const int at = attributeIndex(*g, d.id);
            if (at < 0) return fail(DMIERR_ATTRIBUTE_NOT_FOUND);
            const Attribute& a = g->attributes[static_cast<std::size_t>(at)];
            if (a.access == DMI_UNSUPPORTED) return fail(DMIERR_ATTRIBUTE_NOT_SUPPORTED);
            const Value v = fromUnion(d.data);
            const bool missing = ((v.type == DMI_DATATYPE_OCTETSTRING || v.type == DMI_DATATYPE_DISPLAYSTRING) && !v.bytes) ||
                                 (v.type == DMI_DATATYPE_DATE && !v.date);
            if (v.type != a.type || missing) return fail(DMIERR_UNABLE_TO_ADD_ROW);
            if (!inEnumeration(a, v)) return fail(DMIERR_ENUM_ERROR);
            if (!fitsMaxSize(a, v)) return fail(DMIERR_VALUE_EXCEEDS_MAXSIZE);
            added.values[static_cast<std::size_t>(at)] = v;
        }
    }
    for (std::uint32_t i = 0; i < row->keyList->count; ++i) {
        const DmiAttributeData& k = row->keyList->list[i];
        const auto at = static_cast<std::size_t>(attributeIndex(*g, k.id));
        const Value key = fromUnion(k.data);
        bool givenInValues = false;
        if (row->values != nullptr)
            for (std::uint32_t j = 0; j < row->values->count; ++j)
                givenInValues = givenInValues || row->values->list[j].id == k.id;
        if (givenInValues && !sameValue(*added.values[at], key)) return fail(DMIERR_UNABLE_TO_ADD_ROW);
        if (!fitsMaxSize(g->attributes[at], key)) return fail(DMIERR_VALUE_EXCEEDS_MAXSIZE);
        added.values[at] = key;
    }
    const std::uint32_t comp = row->compId;
    if (!store([&](StoreWrites& w) { w.putRow(comp, g->id, added); })) return fail(DMIERR_DATABASE_CORRUPT);
    lock.apply();
    g->rows.push_back(std::move(added));
    return ok(false);
}

Result Service::doDeleteRow(Reader& r) {
    OwnedRow row(r.rowDataPtr());
    if (badArgs(r)) return malformed();
    if (!row) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (auto routed = ciRowChange(false, *row)) return *routed;
    ChangeLock lock(writeMutex_, dbMutex_);
    Group* g = nullptr;
    if (const DmiErrorStatus s = keyedGroup(db_, *row, DMIERR_UNABLE_TO_DELETE_ROW, g)) return fail(s);
    const int at = findRow(*g, *row->keyList);
    if (at < 0) return fail(DMIERR_ROW_NOT_FOUND);
    const Row& removed = g->rows[static_cast<std::size_t>(at)];
    if (!store([&](StoreWrites& w) { w.eraseRow(removed); })) return fail(DMIERR_DATABASE_CORRUPT);
    lock.apply();
    g->rows.erase(g->rows.begin() + at);
    return ok(false);
}

}  // namespace dmispd
