// The SP's database in memory: finding components, groups and attributes, and the SP's own
// built-in component.
#include "dmispd/model.h"

#include "dmi/dmitypes.h"

#include <algorithm>
#include <cstring>

namespace dmispd {

// The pointer refers to the element inside the database, so a change made through it changes the
// stored component. An unknown id gives a null pointer.
Component* Database::component(std::uint32_t id) {
    for (auto& c : components)
        if (c.id == id) return &c;
    return nullptr;
}

const Component* Database::component(std::uint32_t id) const {
    for (const auto& c : components)
        if (c.id == id) return &c;
    return nullptr;
}

// Counting starts from 1, the built-in component's id, so even an empty database hands out 2. Gaps
// are not filled: with ids 1, 2 and 7 the next is 8.
std::uint32_t Database::nextComponentId() const {
    std::uint32_t max = 1;
    for (const auto& c : components) max = std::max(max, c.id);
    return max + 1;
}

// The binary search relies on components being sorted by id, and inserting at the place it finds
// keeps them so. Code that adds components by another way must keep that order too.
void Database::insert(Component c) {
    auto at = std::lower_bound(components.begin(), components.end(), c.id,
                               [](const Component& x, std::uint32_t id) { return x.id < id; });
    components.insert(at, std::move(c));
}

// Copies all but the groups, which spares a caller that needs only the description of a component
// the cost of its tables.
Component headerOf(const Component& c) {
    Component head;
    head.id = c.id;
    head.name = c.name;
    head.pragma = c.pragma;
    head.description = c.description;
    head.languages = c.languages;
    head.translations = c.translations;
    return head;
}

Group* findGroup(Component& c, std::uint32_t id) {
    for (auto& g : c.groups)
        if (g.id == id) return &g;
    return nullptr;
}

const Group* findGroup(const Component& c, std::uint32_t id) {
    for (const auto& g : c.groups)
        if (g.id == id) return &g;
    return nullptr;
}

// Gives a position, not an id, and the same position picks the attribute's slot in a row's values.
// The result is -1 when the id is unknown, so test it before converting it to an unsigned index.
int attributeIndex(const Group& g, std::uint32_t id) {
    for (std::size_t i = 0; i < g.attributes.size(); ++i)
        if (g.attributes[i].id == id) return static_cast<int>(i);
    return -1;
}

namespace {

Attribute attr(std::uint32_t id, const char* name, std::uint32_t type, std::uint32_t maxSize,
               std::uint32_t access) {
    Attribute a;
    a.id = id;
    a.name = name;
    a.type = type;
    a.maxSize = maxSize;
    a.access = access;
    return a;
}

Value text(const char* t) {
    Value v;
    v.type = DMI_DATATYPE_DISPLAYSTRING;
    // The terminating zero is counted in, so "2.0" is held as four bytes.
    v.bytes = std::string(t, std::strlen(t) + 1);
    return v;
}

Value integer(std::int32_t n) {
    Value v;
    v.type = DMI_DATATYPE_INTEGER;
    // Numbers are held unsigned, so -1 is kept as 4294967295.
    v.number = static_cast<std::uint32_t>(n);
    return v;
}

Value date(const std::string& d) {
    Value v;
    v.type = DMI_DATATYPE_DATE;
    std::array<char, 28> bytes{};
    // At most 25 characters are taken. The array starts zeroed, so a shorter text is padded with
    // zeros and at least the last three of the 28 bytes stay zero.
    std::memcpy(bytes.data(), d.data(), std::min<std::size_t>(d.size(), 25));
    v.date = bytes;
    return v;
}

// The subscriber columns that the subscription and filter groups share as their first keys.
void subscriberColumns(Group& g) {
    g.attributes.push_back(attr(1, "Subscriber RPC Type", DMI_DATATYPE_DISPLAYSTRING, 64, DMI_READ_WRITE));
    g.attributes.push_back(attr(2, "Subscriber Transport Type", DMI_DATATYPE_DISPLAYSTRING, 64, DMI_READ_WRITE));
    g.attributes.push_back(attr(3, "Subscriber Address", DMI_DATATYPE_DISPLAYSTRING, 1024, DMI_READ_WRITE));
    g.attributes.push_back(attr(4, "Subscriber ID", DMI_DATATYPE_INTEGER, 4, DMI_READ_WRITE));
}

}  // namespace

// Uses id 1, which nextComponentId never hands out.
Component builtinComponent(const std::string& installDate) {
    Component c;
    c.id = 1;
    c.name = "DMI Service Provider";
    c.description = "The Service Provider's own component";
    c.languages = {kDefaultLanguage};

    Group id;
    id.id = 1;
    id.name = "ComponentID";
    id.className = kComponentIdClass;
    id.description = "The identification of this component";
    id.attributes = {attr(1, "Manufacturer", DMI_DATATYPE_DISPLAYSTRING, 64, DMI_READ_ONLY),
                     attr(2, "Product", DMI_DATATYPE_DISPLAYSTRING, 64, DMI_READ_ONLY),
                     attr(3, "Version", DMI_DATATYPE_DISPLAYSTRING, 64, DMI_READ_ONLY),
                     attr(4, "Serial Number", DMI_DATATYPE_DISPLAYSTRING, 64, DMI_READ_ONLY),
                     attr(5, "Installation", DMI_DATATYPE_DATE, 28, DMI_READ_ONLY),
                     attr(6, "Verify", DMI_DATATYPE_INTEGER, 4, DMI_READ_ONLY)};
    // The values stand in the order of the attributes above; adding or moving an attribute means
    // changing this row in step.
    id.rows.push_back(Row{{text("Velt"), text("dmispd"), text("2.0"), text("1"),
                           date(installDate), integer(0)}});
    c.groups.push_back(std::move(id));

    Group sub;
    sub.id = 2;
    sub.name = "SP Indication Subscription";
    sub.className = kSubscriptionClass;
    sub.description = "Subscribers to this Service Provider's indications";
    // Called before the group's own columns are added, so that ids 1 to 4 come first and the ids
    // that follow continue at 5.
    subscriberColumns(sub);
    sub.attributes.push_back(attr(5, "Subscription Expiration Warning Date", DMI_DATATYPE_DATE, 28, DMI_READ_WRITE));
    sub.attributes.push_back(attr(6, "Subscription Expiration Date", DMI_DATATYPE_DATE, 28, DMI_READ_WRITE));
    sub.attributes.push_back(attr(7, "Indication Failure Threshold", DMI_DATATYPE_INTEGER, 4, DMI_READ_WRITE));
    // The group starts without rows. The four shared columns form the key, so one subscriber
    // address can hold several subscriptions that differ in the subscriber id.
    sub.keys = {1, 2, 3, 4};
    c.groups.push_back(std::move(sub));

    Group filter;
    filter.id = 3;
    filter.name = "SPFilterInformation";
    filter.className = kFilterClass;
    filter.description = "Which indications each subscriber receives";
    subscriberColumns(filter);
    filter.attributes.push_back(attr(5, "Component ID", DMI_DATATYPE_INTEGER, 4, DMI_READ_WRITE));
    filter.attributes.push_back(attr(6, "Group Class String", DMI_DATATYPE_DISPLAYSTRING, 256, DMI_READ_WRITE));
    filter.attributes.push_back(attr(7, "Event Severity", DMI_DATATYPE_INTEGER, 4, DMI_READ_WRITE));
    // Component and class belong to the key as well, so one subscriber can have several filters.
    // The severity is not part of it: two filters cannot differ in severity alone.
    filter.keys = {1, 2, 3, 4, 5, 6};
    c.groups.push_back(std::move(filter));
    return c;
}

}  // namespace dmispd
