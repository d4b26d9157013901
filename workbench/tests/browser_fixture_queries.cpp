// The browser tests' database without an engine.
#include "browser_fixture_queries.h"

#include <algorithm>

namespace workbench::test {
namespace {

// The status for a missing component. Groups use the next number, 0x60000525, and attributes
// 0x60000526, so a test can tell which level failed.
constexpr DteStatus kNotFound = 0x60000524;

// The info structures take a non-const pointer. It points into the fixture's own string, so it
// holds only while that string is unchanged.
char* text(const std::string& s) { return const_cast<char*>(s.c_str()); }

// The item after the one with the id, in list order.
template <typename T>
const T* after(const std::vector<T>& items, std::uint32_t id) {
    // Order is that of the vector, not of the ids.
    auto it = std::find_if(items.begin(), items.end(), [id](const T& x) { return x.id == id; });
    // The increment runs only when the id was found, so the end iterator is never advanced. An
    // unknown id and the last item both give null, which ends a listing.
    if (it == items.end() || ++it == items.end()) return nullptr;
    return &*it;
}

// With duplicate ids the first item in the list wins.
template <typename T>
const T* byId(const std::vector<T>& items, std::uint32_t id) {
    auto it = std::find_if(items.begin(), items.end(), [id](const T& x) { return x.id == id; });
    return it == items.end() ? nullptr : &*it;
}

}  // namespace

// The pointer leads into the components vector, so adding or removing components can invalidate
// it.
FixtureComponent* FixtureQueries::component(std::uint32_t id) {
    return const_cast<FixtureComponent*>(byId(components, id));
}

// A missing component gives null just as a missing group does, so callers need one test.
FixtureGroup* FixtureQueries::group(std::uint32_t componentId, std::uint32_t id) {
    FixtureComponent* c = component(componentId);
    return c ? const_cast<FixtureGroup*>(byId(c->groups, id)) : nullptr;
}

// On success the id is written back into the request block, which is how the next call knows where
// to continue. On failure only the status changes. The returned pointer is to a member that the
// next component answer overwrites.
const DteComponentInfo* FixtureQueries::answer(DteRequestBlock& b, const FixtureComponent* c) {
    if (!c) {
        b.status = kNotFound;
        return nullptr;
    }
    b.status = 0;
    b.componentId = b.cursorKey = c->id;
    // Cleared first so that nothing from the previous answer is left over.
    componentInfo_ = DteComponentInfo{};
    componentInfo_.id = c->id;
    componentInfo_.installed = c->installed;
    componentInfo_.name = text(c->name);
    return &componentInfo_;
}

const DteGroupInfo* FixtureQueries::answer(DteRequestBlock& b, std::uint32_t componentId, const FixtureGroup* g) {
    if (!g) {
        b.status = kNotFound + 1;
        return nullptr;
    }
    b.status = 0;
    b.groupId = b.cursorKey = g->id;
    groupInfo_ = DteGroupInfo{};
    groupInfo_.componentId = componentId;
    groupInfo_.groupId = g->id;
    groupInfo_.name = text(g->name);
    keys_.clear();
    for (std::uint32_t k : g->keys) keys_.push_back({k, 5, nullptr, nullptr});
    groupInfo_.keyCount = static_cast<std::uint32_t>(keys_.size());
    // Taken after the loop because push_back may move the buffer. The key list is shared by all
    // group answers, so the next one replaces it.
    groupInfo_.keys = keys_.empty() ? nullptr : keys_.data();
    groupInfo_.attributeCount = static_cast<std::uint32_t>(g->attributes.size());
    return &groupInfo_;
}

// Every attribute is reported with access 2 and type 5, which the browse texts show as Read-Write
// and Integer32.
const DteAttributeInfo* FixtureQueries::answer(DteRequestBlock& b, std::uint32_t componentId, std::uint32_t groupId,
                                               const FixtureAttribute* a) {
    if (!a) {
        b.status = kNotFound + 2;
        return nullptr;
    }
    b.status = 0;
    b.attributeId = b.cursorKey = a->id;
    attributeInfo_ = DteAttributeInfo{};
    attributeInfo_.componentId = componentId;
    attributeInfo_.groupId = groupId;
    attributeInfo_.attributeId = a->id;
    attributeInfo_.name = text(a->name);
    attributeInfo_.access = 2;
    attributeInfo_.type = 5;
    return &attributeInfo_;
}

// Only the start of a listing is counted, even when there are no components; the following
// nextComponent calls add nothing.
const DteComponentInfo* FixtureQueries::firstComponent(DteRequestBlock& b) {
    ++componentListings;
    return answer(b, components.empty() ? nullptr : &components.front());
}

// Continues from the id that the previous answer left in the block.
const DteComponentInfo* FixtureQueries::nextComponent(DteRequestBlock& b) {
    return answer(b, after(components, b.componentId));
}

const DteComponentInfo* FixtureQueries::findComponent(DteRequestBlock& b) {
    ++finds;
    return answer(b, byId(components, b.componentId));
}

// An unknown component and one without groups both end in the group status.
const DteGroupInfo* FixtureQueries::firstGroup(DteRequestBlock& b) {
    ++groupListings;
    const FixtureComponent* c = component(b.componentId);
    return answer(b, b.componentId, c && !c->groups.empty() ? &c->groups.front() : nullptr);
}

const DteGroupInfo* FixtureQueries::nextGroup(DteRequestBlock& b) {
    const FixtureComponent* c = component(b.componentId);
    return answer(b, b.componentId, c ? after(c->groups, b.groupId) : nullptr);
}

const DteGroupInfo* FixtureQueries::findGroup(DteRequestBlock& b) {
    ++finds;
    return answer(b, b.componentId, group(b.componentId, b.groupId));
}

// An unknown group and a group without attributes give the same answer.
const DteAttributeInfo* FixtureQueries::firstAttribute(DteRequestBlock& b) {
    ++attributeListings;
    const FixtureGroup* g = group(b.componentId, b.groupId);
    return answer(b, b.componentId, b.groupId, g && !g->attributes.empty() ? &g->attributes.front() : nullptr);
}

const DteAttributeInfo* FixtureQueries::nextAttribute(DteRequestBlock& b) {
    const FixtureGroup* g = group(b.componentId, b.groupId);
    return answer(b, b.componentId, b.groupId, g ? after(g->attributes, b.attributeId) : nullptr);
}

// Counts as one find: the group lookup inside goes through group(), not findGroup, and leaves the
// counter alone.
const DteAttributeInfo* FixtureQueries::findAttribute(DteRequestBlock& b) {
    ++finds;
    const FixtureGroup* g = group(b.componentId, b.groupId);
    return answer(b, b.componentId, b.groupId, g ? byId(g->attributes, b.attributeId) : nullptr);
}

// There are no stored values: each call moves the block on by one row and answers 266, the
// row-not-found status, with no record.
const DteValueRecord* FixtureQueries::getValue(DteRequestBlock& b) {
    ++b.row;
    b.status = 266;
    return nullptr;
}

// The record is ignored and the fixture stays unchanged. The status goes both into the block and
// back to the caller.
DteStatus FixtureQueries::setValue(DteRequestBlock& b, const DteValueRecord&) {
    ++b.row;
    return b.status = 266;
}

}  // namespace workbench::test
