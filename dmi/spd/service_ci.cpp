// Requests for attributes that registered component instrumentation serves. The SP checks the
// request against the component's definition, then calls the instrumentation without holding
// the database lock. Rows of a group whose keys are instrumented are found through the
// instrumentation: First gets each key attribute, Next gets the next value of each key
// attribute after the given keys; the row's other attributes are then got with those keys.
#include "alloc.h"
#include "dmispd/service.h"
#include "values.h"

#include <algorithm>

namespace dmispd {

using dmi::wire::Reader;
using dmi::wire::Writer;

namespace {

using KeyValues = std::vector<std::pair<std::uint32_t, Value>>;
using KeyList = std::optional<KeyValues>;

Result failed(DmiErrorStatus s) { return Result{s, false, false}; }
Result done(bool outputs) { return Result{0, outputs, false}; }

// Null, zero count and null list all collapse to nullopt, so later code has one test for "no keys
// given". Order and duplicates are kept as they came.
KeyList keysFrom(const DmiAttributeValues* l) {
    if (l == nullptr || l->count == 0 || l->list == nullptr) return std::nullopt;
    KeyValues out;
    for (std::uint32_t i = 0; i < l->count; ++i) out.emplace_back(l->list[i].id, fromUnion(l->list[i].data));
    return out;
}

// A flag byte comes first: 0 alone for no keys, or 1, the count and the id/value pairs. Two keys
// thus go out as 1, 2, id, value, id, value. An engaged but empty list is written as 1, 0, which
// differs from no keys.
void writeKeys(Writer& w, const KeyList& keys) {
    if (!keys) {
        w.u8(0);
        return;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(keys->size()));
    for (const auto& [id, v] : *keys) {
        w.u32(id);
        writeValue(w, v);
    }
}

// A group's definition without its rows, and which registration serves each attribute.
struct Routing {
    Group group;
    // Runs parallel to group.attributes, so one index from attributeIndex fits both. Empty where
    // no registration serves the attribute.
    std::vector<std::optional<std::uint32_t>> routes;  // by attribute index
    bool any = false;
    // Set as soon as one key attribute has a registration. The group's rows are then found through
    // the instrumentation and not in the database.
    bool keysRouted = false;
};

// Copies the definition so that it can still be used once dbMutex_ is released. The caller must
// hold that lock during the call, since g refers into the database.
Routing routingOf(const CiRouter& ci, std::uint32_t comp, const Group& g) {
    Routing r;
    r.group.id = g.id;
    r.group.name = g.name;
    r.group.className = g.className;
    r.group.keys = g.keys;
    r.group.attributes = g.attributes;
    for (const auto& a : g.attributes) {
        std::optional<std::uint32_t> reg;
        // A registration counts only for attributes the definition marks as instrumented; the
        // others keep an empty route even if a registration would cover them.
        if (a.instrumented) reg = ci.covering(comp, g.id, a.id);
        r.any = r.any || reg.has_value();
        if (reg && std::find(g.keys.begin(), g.keys.end(), a.id) != g.keys.end()) r.keysRouted = true;
        // Pushed even when empty, otherwise the indexes of routes and attributes would drift
        // apart.
        r.routes.push_back(reg);
    }
    return r;
}

// The attribute of a group of a component, with its group; null when one of them is missing.
const Attribute* storedAttribute(const Database& db, std::uint32_t comp, std::uint32_t group, std::uint32_t attr,
                                 const Group*& g) {
    const Component* c = db.component(comp);
    g = c != nullptr ? findGroup(*c, group) : nullptr;
    if (g == nullptr) return nullptr;
    const int at = attributeIndex(*g, attr);
    return at < 0 ? nullptr : &g->attributes[static_cast<std::size_t>(at)];
}

// An error that leaves out one attribute of a whole-row answer instead of failing it.
bool attributeLevel(DmiErrorStatus s) {
    return s == DMIERR_ATTRIBUTE_NOT_FOUND || s == DMIERR_ILLEGAL_TO_GET ||
           s == DMIERR_ATTRIBUTE_NOT_SUPPORTED || s == DMIERR_VALUE_UNKNOWN;
}

// One value from the instrumentation; a string longer than the attribute's maximum is cut to it.
DmiErrorStatus ciGet(CiRouter& ci, std::uint32_t reg, CiCode code, std::uint32_t comp,
                     std::uint32_t group, const Attribute& def, const std::string& language,
                     const KeyList& keys, Value& out) {
    const std::uint32_t attr = def.id;
    std::vector<std::uint8_t> outputs;
    const DmiErrorStatus s = ci.call(
        reg, code,
        [&](Writer& w) {
            w.u32(comp);
            w.u32(group);
            w.u32(attr);
            w.text(language);
            writeKeys(w, keys);
        },
        outputs);
    if (s != 0) return s;
    Reader r(outputs.data(), outputs.size());
    DmiDataUnion* u = r.unionPtr();
    const bool bad = r.failed() || !r.atEnd();
    if (u != nullptr) out = fromUnion(*u);
    dmi::mem::freeUnion(u);
    if (bad) return DMIERR_DIRECT_INTERFACE_NOT_REGISTERED;
    // Success without a value is no answer.
    if (u == nullptr) return DMIERR_VALUE_UNKNOWN;
    cutToMaxSize(def, out);
    return 0;
}

// One row of a GetMultiple answer.
struct RowAnswer {
    std::uint32_t comp = 0;
    std::uint32_t group = 0;
    std::string className;
    // Stays empty for a group that has no keys.
    KeyList keys;
    std::vector<std::pair<std::uint32_t, Value>> values;
};

}  // namespace

// Takes no lock itself, so the caller must hold dbMutex_; ciGetMultiple and ciSetMultiple call it
// from inside their own shared lock. An unknown component or group counts as not routed.
bool Service::routedGroup(std::uint32_t comp, std::uint32_t group) {
    const Component* c = db_.component(comp);
    const Group* g = c != nullptr ? findGroup(*c, group) : nullptr;
    return g != nullptr && routingOf(ci_, comp, *g).any;
}

std::optional<Result> Service::ciGetAttribute(std::uint32_t comp, std::uint32_t group, std::uint32_t attr,
                                              const DmiAttributeValues* keys, const std::string& language,
                                              Writer& w) {
    if (!ci_.serves(comp)) return std::nullopt;  // no instrumentation of this component
    std::uint32_t reg = 0;
    Attribute def;
    {
        std::shared_lock lock(dbMutex_);
        const Group* g = nullptr;
        const Attribute* found = storedAttribute(db_, comp, group, attr, g);
        if (found == nullptr) return std::nullopt;
        const Attribute& a = *found;
        const auto route = a.instrumented ? ci_.covering(comp, group, attr) : std::nullopt;
        def = a;
        // A stored attribute of a group whose rows the instrumentation holds: the row is the
        // instrumentation's, the value the definition's.
        const bool ciRows = !route && g->rows.empty() && routingOf(ci_, comp, *g).keysRouted;
        if (!route && !ciRows) return std::nullopt;
        if (const DmiErrorStatus s = readable(a)) return failed(s);
        if (keys != nullptr && keys->count > 0)
            if (const DmiErrorStatus s = checkKeys(*g, *keys)) return failed(s);
        if (ciRows) {
            if (!a.initial) return failed(a.instrumented ? DMIERR_DIRECT_INTERFACE_NOT_REGISTERED : DMIERR_VALUE_UNKNOWN);
            w.u8(1);
            writeValue(w, *a.initial);
            return done(true);
        }
        reg = *route;
    }
    Value v;
    if (const DmiErrorStatus s = ciGet(ci_, reg, CiCode::Get, comp, group, def, language, keysFrom(keys), v))
        return failed(s);
    w.u8(1);
    writeValue(w, v);
    return done(true);
}

std::optional<Result> Service::ciGetMultiple(const DmiMultiRowRequest& request, const std::string& language,
                                             Writer& w) {
    if (!ci_.serves(std::nullopt)) return std::nullopt;
    {
        std::shared_lock lock(dbMutex_);
        bool any = false;
        for (std::uint32_t i = 0; i < request.count && !any; ++i)
            any = routedGroup(request.list[i].compId, request.list[i].groupId);
        if (!any) return std::nullopt;
    }
    std::vector<RowAnswer> answers;
    for (std::uint32_t i = 0; i < request.count; ++i) {
        const DmiRowRequest& q = request.list[i];
        Routing rt;
        std::vector<std::size_t> attrs;
        const bool allIds = q.ids == nullptr || q.ids->count == 0;
        std::optional<Row> dbRow;
        {
            std::shared_lock lock(dbMutex_);
            const Component* c = db_.component(q.compId);
            if (c == nullptr) return failed(DMIERR_COMPONENT_NOT_FOUND);
            const Group* g = findGroup(*c, q.groupId);
            if (g == nullptr) return failed(DMIERR_GROUP_NOT_FOUND);
            rt = routingOf(ci_, q.compId, *g);
            if (allIds) {
                for (std::size_t k = 0; k < g->attributes.size(); ++k)
                    if (readable(g->attributes[k]) == 0) attrs.push_back(k);
            } else {
                for (std::uint32_t k = 0; k < q.ids->count; ++k) {
                    const int at = attributeIndex(*g, q.ids->list[k]);
                    if (at < 0) return failed(DMIERR_ATTRIBUTE_NOT_FOUND);
                    if (const DmiErrorStatus s = readable(g->attributes[static_cast<std::size_t>(at)]))
                        return failed(s);
                    attrs.push_back(static_cast<std::size_t>(at));
                }
            }
            const bool givenKeys = q.keyList != nullptr && q.keyList->count > 0;
            if (rt.keysRouted) {
                if (q.requestMode == DMI_NEXT && !givenKeys) return failed(DMIERR_ILLEGAL_KEYS);
                if (givenKeys && q.requestMode != DMI_FIRST)
                    if (const DmiErrorStatus s = checkKeys(*g, *q.keyList)) return failed(s);
                if (q.requestMode > DMI_NEXT) return failed(DMIERR_ILL_FORMED_COMMAND);
            } else {
                std::size_t row = 0;
                switch (q.requestMode) {
                case DMI_UNIQUE:
                    if (const DmiErrorStatus s = rowByKeys(*g, q.keyList, row)) return failed(s);
                    break;
                case DMI_FIRST:
                    if (g->rows.empty()) return failed(DMIERR_ROW_NOT_FOUND);
                    break;
                case DMI_NEXT: {
                    if (g->keys.empty()) return failed(DMIERR_ROW_NOT_FOUND);
                    if (!givenKeys) return failed(DMIERR_ILLEGAL_KEYS);
                    if (const DmiErrorStatus s = checkKeys(*g, *q.keyList)) return failed(s);
                    const int at = findRow(*g, *q.keyList);
                    if (at < 0 || static_cast<std::size_t>(at) + 1 >= g->rows.size())
                        return failed(DMIERR_ROW_NOT_FOUND);
                    row = static_cast<std::size_t>(at) + 1;
                    break;
                }
                default: return failed(DMIERR_ILL_FORMED_COMMAND);
                }
                dbRow = g->rows[row];
            }
        }
        const Group& g = rt.group;
        RowAnswer a{q.compId, g.id, g.className, std::nullopt, {}};
        auto indexOf = [&g](std::uint32_t id) { return static_cast<std::size_t>(attributeIndex(g, id)); };
        if (rt.keysRouted) {
            if (q.requestMode == DMI_UNIQUE && q.keyList != nullptr && q.keyList->count > 0) {
                a.keys = keysFrom(q.keyList);
            } else {
                const CiCode code = q.requestMode == DMI_NEXT ? CiCode::GetNext : CiCode::Get;
                const KeyList given = q.requestMode == DMI_NEXT ? keysFrom(q.keyList) : std::nullopt;
                KeyValues found;
                for (std::uint32_t k : g.keys) {
                    const auto& route = rt.routes[indexOf(k)];
                    if (!route) return failed(DMIERR_DIRECT_INTERFACE_NOT_REGISTERED);
                    Value v;
                    if (const DmiErrorStatus s = ciGet(ci_, *route, code, q.compId, g.id, g.attributes[indexOf(k)], language, given, v))
                        return failed(s);
                    found.emplace_back(k, std::move(v));
                }
                a.keys = std::move(found);
            }
        } else if (!g.keys.empty() && dbRow) {
            KeyValues found;
            for (std::uint32_t k : g.keys) {
                const auto& v = dbRow->values[indexOf(k)];
                if (v) found.emplace_back(k, *v);
            }
            a.keys = std::move(found);
        }
        for (std::size_t k : attrs) {
            const Attribute& attr = g.attributes[k];
            Value v;
            DmiErrorStatus s = 0;
            if (rt.routes[k]) {
                s = ciGet(ci_, *rt.routes[k], CiCode::Get, q.compId, g.id, attr, language, a.keys, v);
            } else if (dbRow && dbRow->values[k]) {
                v = *dbRow->values[k];
            } else if (!dbRow && attr.initial) {
                v = *attr.initial;
            } else {
                s = attr.instrumented ? DMIERR_DIRECT_INTERFACE_NOT_REGISTERED : DMIERR_VALUE_UNKNOWN;
            }
            if (s != 0) {
                // A whole row leaves out what cannot be read, but not a lost instrumentation.
                if (allIds && (attributeLevel(s) || (!rt.routes[k] && s == DMIERR_DIRECT_INTERFACE_NOT_REGISTERED)))
                    continue;
                return failed(s);
            }
            a.values.emplace_back(attr.id, std::move(v));
        }
        answers.push_back(std::move(a));
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(answers.size()));
    for (const RowAnswer& a : answers) {
        w.u32(a.comp);
        w.u32(a.group);
        w.text(a.className);
        writeKeys(w, a.keys);
        w.u8(1);
        w.u32(static_cast<std::uint32_t>(a.values.size()));
        for (const auto& [id, v] : a.values) {
            w.u32(id);
            writeValue(w, v);
        }
    }
    return done(true);
}

std::optional<Result> Service::ciSetAttribute(std::uint32_t comp, std::uint32_t group, std::uint32_t attr,
                                              const DmiAttributeValues* keys, std::uint32_t mode,
                                              const DmiDataUnion* value, const std::string& language) {
    if (!ci_.serves(comp)) return std::nullopt;
    std::uint32_t reg = 0;
    {
        std::shared_lock lock(dbMutex_);
        const Group* g = nullptr;
        const Attribute* found = storedAttribute(db_, comp, group, attr, g);
        if (found == nullptr) return std::nullopt;
        const Attribute& a = *found;
        const auto route = a.instrumented ? ci_.covering(comp, group, attr) : std::nullopt;
        if (!route) return std::nullopt;
        if (a.access == DMI_READ_ONLY) return failed(DMIERR_ILLEGAL_TO_SET);
        if (a.access == DMI_UNSUPPORTED) return failed(DMIERR_ATTRIBUTE_NOT_SUPPORTED);
        if (value == nullptr) return failed(DMIERR_ILLEGAL_TO_SET);
        const Value v = fromUnion(*value);
        if (v.type != a.type) return failed(DMIERR_ILLEGAL_TO_SET);
        if (!fitsMaxSize(a, v)) return failed(DMIERR_VALUE_EXCEEDS_MAXSIZE);
        if (!g->keys.empty() && (keys == nullptr || keys->count == 0)) return failed(DMIERR_ILLEGAL_KEYS);
        if (keys != nullptr && keys->count > 0)
            if (const DmiErrorStatus s = checkKeys(*g, *keys)) return failed(s);
        if (mode > DMI_RELEASE) return failed(DMIERR_ILL_FORMED_COMMAND);
        reg = *route;
    }
    const CiCode code = mode == DMI_SET ? CiCode::Set : mode == DMI_RESERVE ? CiCode::Reserve : CiCode::Release;
    std::vector<std::uint8_t> outputs;
    const DmiErrorStatus s = ci_.call(
        reg, code,
        [&](Writer& w) {
            w.u32(comp);
            w.u32(group);
            w.u32(attr);
            if (code == CiCode::Set) w.text(language);
            writeKeys(w, keysFrom(keys));
            w.unionPtr(value);
        },
        outputs);
    return s != 0 ? failed(s) : done(false);
}

std::optional<Result> Service::ciSetMultiple(std::uint32_t mode, const DmiMultiRowData& rows,
                                             const std::string& language) {
    if (!ci_.serves(std::nullopt)) return std::nullopt;
    {
        std::shared_lock lock(dbMutex_);
        bool any = false;
        for (std::uint32_t i = 0; i < rows.count && !any; ++i)
            any = routedGroup(rows.list[i].compId, rows.list[i].groupId);
        if (!any) return std::nullopt;
    }
    // Each attribute in turn: instrumented ones through their instrumentation, the others as a
    // single-attribute set of the database. The first failure ends the command.
    for (std::uint32_t i = 0; i < rows.count; ++i) {
        const DmiRowData& row = rows.list[i];
        if (row.values == nullptr) continue;
        for (std::uint32_t k = 0; k < row.values->count; ++k) {
            const DmiAttributeData& d = row.values->list[k];
            std::optional<Result> res =
                ciSetAttribute(row.compId, row.groupId, d.id, row.keyList, mode, &d.data, language);
            if (!res) {
                Writer args(dmi::wire::FrameKind::Request, 0);
                const std::size_t from = args.size();
                args.u32(row.compId);
                args.u32(row.groupId);
                args.u32(d.id);
                args.attributeValues(row.keyList);
                args.u32(mode);
                args.unionPtr(&d.data);
                const auto& frame = args.finish();
                Reader r(frame.data() + from, frame.size() - from);
                res = doSetAttribute(r, language);
            }
            if (res->status != 0) return failed(res->status);
        }
    }
    return done(false);
}

std::optional<Result> Service::ciRowChange(bool add, const DmiRowData& row) {
    if (!ci_.serves(row.compId)) return std::nullopt;
    std::uint32_t reg = 0;
    {
        std::shared_lock lock(dbMutex_);
        const Component* c = db_.component(row.compId);
        const Group* g = c != nullptr ? findGroup(*c, row.groupId) : nullptr;
        if (g == nullptr) return std::nullopt;
        const Routing rt = routingOf(ci_, row.compId, *g);
        if (!rt.keysRouted) return std::nullopt;
        if (row.keyList == nullptr || row.keyList->count == 0) return failed(DMIERR_ILLEGAL_KEYS);
        if (const DmiErrorStatus s = checkKeys(*g, *row.keyList)) return failed(s);
        for (const auto& route : rt.routes)
            if (route) reg = std::max(reg, *route);
    }
    std::vector<std::uint8_t> outputs;
    const DmiErrorStatus s = ci_.call(
        reg, add ? CiCode::AddRow : CiCode::DeleteRow, [&row](Writer& w) { w.rowDataPtr(&row); }, outputs);
    return s != 0 ? failed(s) : done(false);
}

Result Service::doRegisterCi(const ClientInfo& c, Reader& r, Writer& w) {
    const std::uint32_t comp = r.u32();
    DmiAccessDataList* list = r.accessDataList();
    const bool bad = r.failed() || !r.atEnd();
    CiRegistration reg;
    reg.client = c.id;
    reg.compId = comp;
    if (list != nullptr) {
        for (std::uint32_t i = 0; i < list->count; ++i)
            reg.access.emplace_back(list->list[i].groupId, list->list[i].attributeId);
        std::free(list->list);
        std::free(list);
    }
    if (bad) return Result{DMIERR_ILL_FORMED_COMMAND, false, true};
    // Instrumentation runs on this machine only.
    if (!c.local) return failed(DMIERR_INSUFFICIENT_PRIVILEGES);
    const std::size_t held = ci_.registrationsOf(c.id);
    if (limits_.registrationsPerClient != 0 && held >= limits_.registrationsPerClient) {
        log("a client holds " + std::to_string(held) + " registrations; DmiRegisterCi refused (registrations per client)");
        return failed(DMIERR_OUT_OF_MEMORY);
    }
    if (reg.access.empty()) return failed(DMIERR_ILL_FORMED_COMMAND);
    {
        std::shared_lock lock(dbMutex_);
        const Component* cp = db_.component(comp);
        if (cp == nullptr) return failed(DMIERR_COMPONENT_NOT_FOUND);
        for (const auto& [group, attr] : reg.access) {
            const Group* g = findGroup(*cp, group);
            if (g == nullptr) return failed(DMIERR_GROUP_NOT_FOUND);
            if (attr != 0 && attributeIndex(*g, attr) < 0) return failed(DMIERR_ATTRIBUTE_NOT_FOUND);
        }
    }
    w.u32(ci_.add(std::move(reg)));
    w.text("V2.0");
    return done(true);
}

Result Service::doUnregisterCi(const ClientInfo& c, Reader& r) {
    const std::uint32_t id = r.u32();
    if (r.failed() || !r.atEnd()) return Result{DMIERR_ILL_FORMED_COMMAND, false, true};
    return ci_.remove(c.id, id) ? done(false) : failed(DMIERR_ILLEGAL_HANDLE);
}

}  // namespace dmispd
