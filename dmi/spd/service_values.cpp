// The attribute commands: DmiGetAttribute, DmiGetMultiple, DmiSetAttribute and DmiSetMultiple of
// stored values (instrumented ones go to their instrumentation, see service_ci.cpp). A set is
// planned whole, applied, stored, and undone when it cannot be stored.
#include "service_support.h"

#include "store/sqlite_store.h"
#include "translations.h"
#include "values.h"

#include <algorithm>
#include <functional>

namespace dmispd {

using namespace support;

namespace {

// Access is tested before the value, so an attribute that may not be read reports its access error
// even when the row holds something. On success out points into the row itself and stays good only
// while the caller holds the database lock; on failure it is left as it was.
DmiErrorStatus valueAt(const Group& g, std::size_t row, std::size_t attr, const Value*& out) {
    const Attribute& a = g.attributes[attr];
    if (const DmiErrorStatus s = readable(a)) return s;
    const auto& v = g.rows[row].values[attr];
    if (v) {
        out = &*v;
        return 0;
    }
    // An empty slot has two meanings: an instrumented attribute's value would have to come from
    // its instrumentation, while for a plain one no value is known.
    return a.instrumented ? DMIERR_DIRECT_INTERFACE_NOT_REGISTERED : DMIERR_VALUE_UNKNOWN;
}

// The order decides which error a client sees. The type test has to come before the ones below it,
// which look at the fields belonging to that type.
DmiErrorStatus checkSettable(const Attribute& a, const Value& v) {
    if (a.access == DMI_READ_ONLY) return DMIERR_ILLEGAL_TO_SET;
    if (a.access == DMI_UNSUPPORTED) return DMIERR_ATTRIBUTE_NOT_SUPPORTED;
    if (v.type != a.type) return DMIERR_ILLEGAL_TO_SET;
    // A missing text is refused, but an empty string that is present passes, because only the
    // optional is tested.
    if ((v.type == DMI_DATATYPE_OCTETSTRING || v.type == DMI_DATATYPE_DISPLAYSTRING) && !v.bytes)
        return DMIERR_ILLEGAL_TO_SET;
    if (v.type == DMI_DATATYPE_DATE && !v.date) return DMIERR_ILLEGAL_TO_SET;
    if (!inEnumeration(a, v)) return DMIERR_ENUM_ERROR;
    if (!fitsMaxSize(a, v)) return DMIERR_VALUE_EXCEEDS_MAXSIZE;
    return 0;
}

// A row's key list on the wire (null for keyless groups).
void writeRowKeys(dmi::wire::Writer& w, const Group& g, const Row& row) {
    if (g.keys.empty()) {
        w.u8(0);
        return;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(g.keys.size()));
    for (auto k : g.keys) {
        // Relies on each key id naming an attribute of the group: attributeIndex answers a
        // negative number for an unknown id, which the cast would turn into a huge index.
        const auto at = static_cast<std::size_t>(attributeIndex(g, k));
        w.u32(k);
        const auto& v = row.values[at];
        if (v) {
            writeValue(w, *v);
        } else {
            // A key without a stored value still goes out, as an empty value of the right type, so
            // the entries match the count written above.
            Value empty;
            empty.type = g.attributes[at].type;
            writeValue(w, empty);
        }
    }
}

}  // namespace

// Decodes the arguments, offers the request to the instrumentation, and then looks at the stored
// data under the shared lock. The lookups go from component down to value, so the client learns
// the first level that failed.
Result Service::doGetAttribute(Reader& r, Writer& w, const std::string& language) {
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    const std::uint32_t attrId = r.u32();
    OwnedValues keys(r.attributeValues());
    if (badArgs(r)) return malformed();
    // An engaged result ends the command here and the stored data is not consulted. The call is
    // made before this method takes the database lock.
    if (auto routed = ciGetAttribute(compId, groupId, attrId, keys.get(), language, w)) return *routed;
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    const Group* g = findGroup(*c, groupId);
    if (g == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
    const int at = attributeIndex(*g, attrId);
    if (at < 0) return fail(DMIERR_ATTRIBUTE_NOT_FOUND);
    // Checked ahead of the row search so that bad keys do not hide the fact that the attribute
    // cannot be read.
    if (const DmiErrorStatus s = readable(g->attributes[static_cast<std::size_t>(at)])) return fail(s);
    if (rowsInstrumented(*g)) return fail(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED);
    std::size_t row = 0;
    if (const DmiErrorStatus s = rowByKeys(*g, keys.get(), row)) return fail(s);
    const Value* v = nullptr;
    if (const DmiErrorStatus s = valueAt(*g, row, static_cast<std::size_t>(at), v)) return fail(s);
    // The translation is looked up last, so it can replace a value that exists and may be read,
    // but cannot fill in a missing one.
    if (const Value* said = translatedValue(*c, language, *g, row, static_cast<std::size_t>(at))) v = said;
    w.u8(1);
    writeValue(w, *v);
    return ok();
}

// Works in two passes under one shared lock: the first resolves every requested row and its
// attributes, the second writes them. One bad request therefore fails the whole command before
// this method has written anything.
Result Service::doGetMultiple(Reader& r, Writer& w, const std::string& language) {
    OwnedRequest request(r.multiRowRequest());
    if (badArgs(r)) return malformed();
    if (!request || request->count == 0) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (auto routed = ciGetMultiple(*request, language, w)) return *routed;
    // The group pointer leads into the database, and row and attrs are positions rather than ids,
    // so an answer holds only while the shared lock is kept.
    struct Answer {
        const Group* group;
        std::size_t row;
        std::vector<std::size_t> attrs;
    };
    std::vector<Answer> answers;
    std::shared_lock lock(dbMutex_);
    for (std::uint32_t i = 0; i < request->count; ++i) {
        const DmiRowRequest& q = request->list[i];
        const Component* c = db_.component(q.compId);
        if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
        const Group* g = findGroup(*c, q.groupId);
        if (g == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
        if (rowsInstrumented(*g)) return fail(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED);
        Answer a{g, 0, {}};
        // No id list, or an empty one, asks for the whole row. Attributes without a readable value
        // are then left out, whereas a named id without one fails the command.
        const bool allIds = q.ids == nullptr || q.ids->count == 0;
        if (!allIds) {
            for (std::uint32_t k = 0; k < q.ids->count; ++k) {
                const int at = attributeIndex(*g, q.ids->list[k]);
                if (at < 0) return fail(DMIERR_ATTRIBUTE_NOT_FOUND);
                if (const DmiErrorStatus s = readable(g->attributes[static_cast<std::size_t>(at)]))
                    return fail(s);
                // Positions keep the order of the request, and an id named twice is answered
                // twice.
                a.attrs.push_back(static_cast<std::size_t>(at));
            }
        }
        switch (q.requestMode) {
        case DMI_UNIQUE:
            if (const DmiErrorStatus s = rowByKeys(*g, q.keyList, a.row)) return fail(s);
            break;
        case DMI_FIRST:
            if (g->rows.empty()) return fail(DMIERR_ROW_NOT_FOUND);
            a.row = 0;
            break;
        case DMI_NEXT: {
            // Without keys a client has no way to say which row it stands on, so a keyless group
            // has no next row.
            if (g->keys.empty()) return fail(DMIERR_ROW_NOT_FOUND);
            if (q.keyList == nullptr || q.keyList->count == 0) return fail(DMIERR_ILLEGAL_KEYS);
            if (const DmiErrorStatus s = checkKeys(*g, *q.keyList)) return fail(s);
            const int at = findRow(*g, *q.keyList);
            // The named row must exist and have a successor. With three rows, keys matching index
            // 1 give row 2; keys matching index 2 give 3 >= 3, which ends the walk.
            if (at < 0 || static_cast<std::size_t>(at) + 1 >= g->rows.size())
                return fail(DMIERR_ROW_NOT_FOUND);
            a.row = static_cast<std::size_t>(at) + 1;
            break;
        }
        default: return fail(DMIERR_ILL_FORMED_COMMAND);
        }
        if (allIds) {
            for (std::size_t k = 0; k < g->attributes.size(); ++k) {
                const Value* v = nullptr;
                if (valueAt(*g, a.row, k, v) == 0) a.attrs.push_back(k);
            }
        } else {
            // The value itself is dropped here; the pass exists to find a missing one before the
            // answer is begun.
            for (std::size_t k : a.attrs) {
                const Value* v = nullptr;
                if (const DmiErrorStatus s = valueAt(*g, a.row, k, v)) return fail(s);
            }
        }
        answers.push_back(std::move(a));
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(answers.size()));
    // The loop above either added one answer per request or returned, so answers[i] belongs to
    // request->list[i] and the component id can be taken from there.
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Answer& a = answers[i];
        const Row& row = a.group->rows[a.row];
        w.u32(request->list[i].compId);
        w.u32(a.group->id);
        w.text(a.group->className);
        writeRowKeys(w, *a.group, row);
        w.u8(1);
        w.u32(static_cast<std::uint32_t>(a.attrs.size()));
        for (std::size_t k : a.attrs) {
            w.u32(a.group->attributes[k].id);
            // The slot is known to be filled: valueAt succeeded for this position in the first
            // pass, and the lock has been held since.
            writeValue(w, *row.values[k]);
        }
    }
    return ok();
}

namespace {

// One validated change of one attribute of one row.
struct Change {
    // These pointers and positions refer to the database in memory, so a change must be used under
    // the ChangeLock it was planned under.
    Component* component;
    Group* group;
    std::size_t row;
    std::size_t attr;
    Value value;
};

// Checks one change and fills in out without touching the database. Each change is judged against
// the rows as they are stored, not as earlier changes of the same command would leave them.
DmiErrorStatus planChange(Database& db, std::uint32_t compId, std::uint32_t groupId,
                          std::uint32_t attrId, const DmiAttributeValues* keys,
                          const DmiDataUnion* value, Change& out) {
    Component* c = db.component(compId);
    if (c == nullptr) return DMIERR_COMPONENT_NOT_FOUND;
    Group* g = findGroup(*c, groupId);
    if (g == nullptr) return DMIERR_GROUP_NOT_FOUND;
    const int at = attributeIndex(*g, attrId);
    if (at < 0) return DMIERR_ATTRIBUTE_NOT_FOUND;
    const Attribute& a = g->attributes[static_cast<std::size_t>(at)];
    // The access tests of checkSettable are made here first because a null value ends the plan
    // below: an unsupported attribute without a value thus reports that it is unsupported, not
    // that the set is illegal.
    if (a.access == DMI_READ_ONLY) return DMIERR_ILLEGAL_TO_SET;
    if (a.access == DMI_UNSUPPORTED) return DMIERR_ATTRIBUTE_NOT_SUPPORTED;
    if (value == nullptr) return DMIERR_ILLEGAL_TO_SET;
    out.value = fromUnion(*value);
    if (const DmiErrorStatus s = checkSettable(a, out.value)) return s;
    if (!g->keys.empty() && (keys == nullptr || keys->count == 0)) return DMIERR_ILLEGAL_KEYS;
    if (rowsInstrumented(*g)) return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
    if (const DmiErrorStatus s = rowByKeys(*g, keys, out.row)) return s;
    // An instrumented attribute can be set here only if the row already stores a value for it.
    if (a.instrumented && !g->rows[out.row].values[static_cast<std::size_t>(at)])
        return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
    out.component = c;
    out.group = g;
    out.attr = static_cast<std::size_t>(at);
    return 0;
}

// A change of a key that would make two rows equal is refused.
DmiErrorStatus checkKeyChanges(const std::vector<Change>& changes) {
    for (const Change& ch : changes) {
        const Group& g = *ch.group;
        // Only a change of a key attribute can make two rows equal, so others skip the scan of the
        // rows.
        if (std::find(g.keys.begin(), g.keys.end(), g.attributes[ch.attr].id) == g.keys.end()) continue;
        // The change is tried on a copy and compared with the other stored rows. Setting a key to
        // the value it already has passes, while swapping keys 1 and 2 between two rows in one
        // command is refused.
        Row changed = g.rows[ch.row];
        changed.values[ch.attr] = ch.value;
        for (std::size_t r = 0; r < g.rows.size(); ++r)
            if (r != ch.row && rowKeysEqual(g, g.rows[r], changed)) return DMIERR_ILLEGAL_TO_SET;
    }
    return 0;
}

// The rows and component headers as a set leaves them, made before anything changes.
struct SetResult {
    struct ChangedRow {
        Row* row;
        std::uint32_t comp;
        std::uint32_t group;
        Row after;
    };
    std::vector<ChangedRow> rows;
    std::vector<std::pair<Component*, Component>> headers;  // what the languages say after it

    void add(const Change& ch) {
        // The row's address identifies it, so several changes of one row gather in a single copy,
        // in command order. If an attribute is set to 5 and then to 7, one row is stored, holding
        // 7.
        Row* target = &ch.group->rows[ch.row];
        auto it = std::find_if(rows.begin(), rows.end(), [target](const ChangedRow& r) { return r.row == target; });
        if (it == rows.end()) it = rows.insert(rows.end(), ChangedRow{target, ch.component->id, ch.group->id, *target});
        it->after.values[ch.attr] = ch.value;
        // What the component's languages said of this value ends with the set.
        if (ch.component->translations.empty()) return;
        auto h = std::find_if(headers.begin(), headers.end(), [&ch](const auto& x) { return x.first == ch.component; });
        if (h == headers.end()) h = headers.insert(headers.end(), {ch.component, headerOf(*ch.component)});
        // Without this, doGetAttribute would go on answering the old translated text, since it
        // prefers a translation to the stored value.
        dropTranslations(h->second, *ch.group, ch.row, ch.attr);
    }
};

using StoreChange = std::function<bool(const std::function<void(StoreWrites&)>&)>;

// A planned set (Set mode; Reserve and Release change nothing): the rows it changes are stored,
// then changed in memory.
DmiErrorStatus commitChanges(std::uint32_t mode, const std::vector<Change>& changes, const StoreChange& store,
                             ChangeLock& lock) {
    // Reserve and Release succeed once the changes have been planned, so they act as a check of
    // the request. The mode is tested only here, which is why a planning error is reported ahead
    // of an unknown mode.
    if (mode == DMI_RESERVE || mode == DMI_RELEASE) return 0;
    if (mode != DMI_SET) return DMIERR_ILL_FORMED_COMMAND;
    if (const DmiErrorStatus s = checkKeyChanges(changes)) return s;
    SetResult result;
    for (const Change& ch : changes) result.add(ch);
    // Rows and headers are handed over in one call, so that new values and the dropped
    // translations are stored together.
    const bool stored = store([&result](StoreWrites& w) {
        for (auto& r : result.rows) w.putRow(r.comp, r.group, r.after);
        for (auto& h : result.headers) w.putHeader(h.second);
    });
    // Memory has not been touched yet, so a failed store leaves nothing to undo.
    if (!stored) return DMIERR_DATABASE_CORRUPT;
    // No database lock is held for a moment between the shared and the exclusive one. The row
    // pointers survive this because the writers' lock, held throughout, keeps other changes out.
    lock.apply();
    for (auto& r : result.rows) *r.row = std::move(r.after);
    // Only the translations are taken back from the header copy, as nothing else in it was
    // changed.
    for (auto& h : result.headers) h.first->translations = std::move(h.second.translations);
    return 0;
}

}  // namespace

Result Service::doSetAttribute(Reader& r, const std::string& language) {
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    const std::uint32_t attrId = r.u32();
    OwnedValues keys(r.attributeValues());
    const std::uint32_t mode = r.u32();
    OwnedUnion value(r.unionPtr());
    if (badArgs(r)) return malformed();
    // The instrumentation is tried before ChangeLock is taken, so this method holds neither lock
    // during the call.
    if (auto routed = ciSetAttribute(compId, groupId, attrId, keys.get(), mode, value.get(), language))
        return *routed;
    ChangeLock lock(writeMutex_, dbMutex_);
    std::vector<Change> changes(1);
    if (const DmiErrorStatus s = planChange(db_, compId, groupId, attrId, keys.get(), value.get(), changes[0]))
        return fail(s);
    // Despite its name, fail() also carries success here: status 0 gives a good result with no
    // outputs.
    return fail(commitChanges(mode, changes, [this](const auto& writes) { return store(writes); }, lock));
}

// Plans every value of every row before committing, so the first error returns with nothing stored
// or changed.
Result Service::doSetMultiple(Reader& r, const std::string& language) {
    const std::uint32_t mode = r.u32();
    OwnedRows rows(r.multiRowData());
    if (badArgs(r)) return malformed();
    if (!rows || rows->count == 0) return fail(DMIERR_ILL_FORMED_COMMAND);
    if (auto routed = ciSetMultiple(mode, *rows, language)) return *routed;
    ChangeLock lock(writeMutex_, dbMutex_);
    std::vector<Change> changes;
    for (std::uint32_t i = 0; i < rows->count; ++i) {
        const DmiRowData& row = rows->list[i];
        // A row without values adds no change, but its component and group must still exist. Its
        // keys are not looked at.
        if (row.values == nullptr || row.values->count == 0) {
            Component* c = db_.component(row.compId);
            if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
            if (findGroup(*c, row.groupId) == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
            continue;
        }
        for (std::uint32_t k = 0; k < row.values->count; ++k) {
            Change ch{};
            const DmiAttributeData& d = row.values->list[k];
            if (const DmiErrorStatus s =
                    planChange(db_, row.compId, row.groupId, d.id, row.keyList, &d.data, ch))
                return fail(s);
            changes.push_back(std::move(ch));
        }
    }
    return fail(commitChanges(mode, changes, [this](const auto& writes) { return store(writes); }, lock));
}

}  // namespace dmispd
