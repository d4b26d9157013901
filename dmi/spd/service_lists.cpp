// The listing commands: components (also by class), languages, class names, groups, attributes.
#include "service_support.h"

#include "platform/paths.h"
#include "values.h"

namespace dmispd {

using namespace support;

namespace {

using platform::equalsNoCase;

// A class name matches a group's class exactly, or by its first two fields when the given
// name leaves the version out ("DMTF|ComponentID|" or "DMTF|ComponentID").
bool classMatches(const std::string& wanted, const std::string& have, bool& exact) {
    exact = equalsNoCase(wanted, have);
    if (exact) return true;
    const auto w = classFields(wanted);
    const auto h = classFields(have);
    if (w.size() < 2 || h.size() < 2) return false;
    if (w.size() > 2 && !w[2].empty()) return false;
    return equalsNoCase(w[0], h[0]) && equalsNoCase(w[1], h[1]);
}

// Items of an ascending id list that a request mode selects: [begin, end) and the status
// (1 when maxCount cut the list short).
template <typename V>
DmiErrorStatus selectRange(const V& items, std::uint32_t mode, std::uint32_t id, std::uint32_t max,
                           DmiErrorStatus notFound, std::size_t& begin, std::size_t& end) {
    auto indexOf = [&](std::uint32_t want) -> long {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].id == want) return static_cast<long>(i);
        return -1;
    };
    begin = 0;
    end = items.size();
    switch (mode) {
    case DMI_UNIQUE: {
        const long at = indexOf(id);
        if (at < 0) return notFound;
        begin = static_cast<std::size_t>(at);
        end = begin + 1;
        return 0;
    }
    case DMI_FIRST: break;
    case DMI_NEXT: {
        const long at = indexOf(id);
        if (at < 0) return notFound;
        begin = static_cast<std::size_t>(at) + 1;
        break;
    }
    default: return DMIERR_ILL_FORMED_COMMAND;
    }
    if (max != 0 && end - begin > max) {
        end = begin + max;
        return DMIERR_NO_ERROR_MORE_DATA;
    }
    return 0;
}

void writeAttributeInfo(dmi::wire::Writer& w, const Attribute& a, bool pragma, bool description) {
    w.u32(a.id);
    w.text(a.name);
    writeText(w, pragma ? a.pragma : std::nullopt);
    writeText(w, description ? a.description : std::nullopt);
    w.u32(a.storage);
    w.u32(a.access);
    w.u32(a.type);
    w.u32(a.maxSize);
    if (!a.hasEnum) {
        w.u8(0);
        return;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(a.enumeration.size()));
    for (const auto& e : a.enumeration) {
        w.text(e.name);
        w.u32(e.value);
    }
}

// The list of items [begin, end) that selectRange chose, with its status (a failure writes none).
template <typename Items, typename Write>
Result rangeOf(const Items& items, DmiErrorStatus status, std::size_t begin, std::size_t end, Writer& w,
               Write&& write) {
    if (status > DMIERR_NO_ERROR_MORE_DATA) return fail(status);
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(end - begin));
    for (std::size_t i = begin; i < end; ++i) write(items[i]);
    return Result{status, true, false};
}

}  // namespace

std::uint32_t Service::pageOf(std::uint32_t maxCount) const {
    const std::uint32_t page = listPageSize_.load();
    return page != 0 && (maxCount == 0 || maxCount > page) ? page : maxCount;
}

Result Service::doListComponents(Reader& r, Writer& w, bool byClass) {
    const std::uint32_t mode = r.u32();
    const std::uint32_t max = pageOf(r.u32());
    const bool pragma = r.u32() != 0;
    const bool description = r.u32() != 0;
    const std::uint32_t id = r.u32();
    OwnedString className(byClass ? r.string() : nullptr);
    OwnedValues keys(byClass ? r.attributeValues() : nullptr);
    if (badArgs(r)) return malformed();

    std::shared_lock lock(dbMutex_);
    const auto& all = db_.components;
    std::size_t begin = 0, end = 0;
    DmiErrorStatus status = selectRange(all, mode, id, 0, DMIERR_COMPONENT_NOT_FOUND, begin, end);
    if (status > DMIERR_NO_ERROR_MORE_DATA) return fail(status);

    std::vector<std::pair<const Component*, bool>> chosen;
    const bool filter = byClass && className && className->body != nullptr;
    const std::string wanted = filter ? textOf(className.get()) : std::string();
    for (std::size_t i = begin; i < end; ++i) {
        const Component& c = all[i];
        bool matched = !filter, exact = false;
        for (const Group& g : c.groups) {
            if (!filter) break;
            bool e = false;
            if (!classMatches(wanted, g.className, e)) continue;
            if (keys && keys->count > 0) {
                bool rowFound = false;
                bool keysKnown = true;
                for (std::uint32_t k = 0; k < keys->count; ++k)
                    if (attributeIndex(g, keys->list[k].id) < 0) keysKnown = false;
                if (keysKnown) rowFound = findRow(g, *keys) >= 0;
                if (!rowFound) continue;
            }
            matched = true;
            exact = exact || e;
        }
        if (matched) chosen.emplace_back(&c, exact);
    }
    status = 0;
    if (max != 0 && chosen.size() > max) {
        chosen.resize(max);
        status = DMIERR_NO_ERROR_MORE_DATA;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(chosen.size()));
    for (const auto& [c, exact] : chosen) writeComponentInfo(w, *c, pragma, description, exact);
    return Result{status, true, false};
}

namespace {

// A list of up to `max` (0: all) of the component's items, each written by `write`.
template <typename Items, typename Write>
Result listOf(const Items& items, std::uint32_t max, Writer& w, Write&& write) {
    std::size_t n = items.size();
    DmiErrorStatus status = 0;
    if (max != 0 && n > max) {
        n = max;
        status = DMIERR_NO_ERROR_MORE_DATA;
    }
    w.u8(1);
    w.u32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) write(items[i]);
    return Result{status, true, false};
}

}  // namespace

Result Service::doListLanguages(Reader& r, Writer& w) {
    const std::uint32_t max = r.u32();
    const std::uint32_t id = r.u32();
    if (badArgs(r)) return malformed();
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(id);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    return listOf(c->languages, max, w, [&w](const std::string& l) { w.text(l); });
}

Result Service::doListClassNames(Reader& r, Writer& w) {
    const std::uint32_t max = r.u32();
    const std::uint32_t id = r.u32();
    if (badArgs(r)) return malformed();
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(id);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    return listOf(c->groups, max, w, [&w](const Group& g) {
        w.u32(g.id);
        w.text(g.className);
    });
}

Result Service::doListGroups(Reader& r, Writer& w) {
    const std::uint32_t mode = r.u32();
    const std::uint32_t max = pageOf(r.u32());
    const bool pragma = r.u32() != 0;
    const bool description = r.u32() != 0;
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    if (badArgs(r)) return malformed();
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    std::size_t begin = 0, end = 0;
    const DmiErrorStatus status =
        selectRange(c->groups, mode, groupId, max, DMIERR_GROUP_NOT_FOUND, begin, end);
    return rangeOf(c->groups, status, begin, end, w,
                   [&](const Group& g) { writeGroupInfo(w, g, pragma, description); });
}

Result Service::doListAttributes(Reader& r, Writer& w) {
    const std::uint32_t mode = r.u32();
    const std::uint32_t max = pageOf(r.u32());
    const bool pragma = r.u32() != 0;
    const bool description = r.u32() != 0;
    const std::uint32_t compId = r.u32();
    const std::uint32_t groupId = r.u32();
    const std::uint32_t attrId = r.u32();
    if (badArgs(r)) return malformed();
    std::shared_lock lock(dbMutex_);
    const Component* c = db_.component(compId);
    if (c == nullptr) return fail(DMIERR_COMPONENT_NOT_FOUND);
    const Group* g = findGroup(*c, groupId);
    if (g == nullptr) return fail(DMIERR_GROUP_NOT_FOUND);
    std::size_t begin = 0, end = 0;
    const DmiErrorStatus status =
        selectRange(g->attributes, mode, attrId, max, DMIERR_ATTRIBUTE_NOT_FOUND, begin, end);
    return rangeOf(g->attributes, status, begin, end, w,
                   [&](const Attribute& a) { writeAttributeInfo(w, a, pragma, description); });
}

}  // namespace dmispd
