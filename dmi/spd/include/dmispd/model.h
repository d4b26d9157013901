// The Service Provider's database: components with their languages and groups, groups with
// their attributes and rows. Rows keep their insertion order; a keyless group has one row.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dmispd {

// One attribute value: numbers in `number`, strings in `bytes` (exactly as given), dates in all
// 28 bytes of `date`.
struct Value {
    std::uint32_t type = 0;
    std::uint64_t number = 0;
    std::optional<std::string> bytes;
    std::optional<std::array<char, 28>> date;
    bool operator==(const Value&) const = default;
};

struct EnumEntry {
    std::string name;
    std::uint32_t value = 0;
};

struct Attribute {
    std::uint32_t id = 0;
    std::string name;
    std::optional<std::string> pragma;
    std::optional<std::string> description;
    std::uint32_t storage = 0;  // 0 common, 1 specific
    std::uint32_t access = 1;   // 1 read-only, 2 read-write, 3 write-only, 4 unsupported
    std::uint32_t type = 0;
    std::uint32_t maxSize = 0;
    bool hasEnum = false;
    std::vector<EnumEntry> enumeration;
    bool instrumented = false;  // served by component instrumentation
    bool unknown = false;       // the value is unknown
    std::optional<Value> initial;  // the value a new row starts with
};

struct Row {
    std::vector<std::optional<Value>> values;  // one per attribute, in attribute order
    std::uint64_t storeId = 0;                 // the row's record in the store (0: none yet)
};

struct Group {
    std::uint32_t id = 0;
    std::string name;
    std::string className;
    std::optional<std::string> pragma;
    std::optional<std::string> description;
    std::vector<std::uint32_t> keys;  // key attribute ids
    std::vector<Attribute> attributes;  // ascending ids
    std::vector<Row> rows;
};

// The strings a language added to a component brings: its file's groups, with their rows and
// values, as that language gives them.
struct Translation {
    std::string language;
    std::vector<Group> groups;
};

struct Component {
    std::uint32_t id = 0;
    std::string name;
    std::optional<std::string> pragma;
    std::optional<std::string> description;
    std::vector<std::string> languages;  // the first is the component's own
    std::vector<Group> groups;  // ascending ids
    std::vector<Translation> translations;  // of the added languages
};

inline constexpr std::uint32_t kFirstSessionHandle = 0x10001;

struct Database {
    std::vector<Component> components;  // ascending ids
    std::uint32_t nextHandle = kFirstSessionHandle;  // the next session handle (never reused)

    Component* component(std::uint32_t id);
    const Component* component(std::uint32_t id) const;
    std::uint32_t nextComponentId() const;
    // Inserts keeping ids ascending.
    void insert(Component c);
};

// The component without its groups (its stored header), to be changed and stored.
Component headerOf(const Component& c);

Group* findGroup(Component& c, std::uint32_t id);
const Group* findGroup(const Component& c, std::uint32_t id);
// Index of the attribute in the group, or -1.
int attributeIndex(const Group& g, std::uint32_t id);

// Component 1: the SP's own, with its ComponentID group and the standard subscription groups.
inline constexpr const char* kComponentIdClass = "DMTF|ComponentID|001";
inline constexpr const char* kSubscriptionClass = "DMTF|SP Indication Subscription|001";
inline constexpr const char* kFilterClass = "DMTF|SPFilterInformation|001";
inline constexpr const char* kDefaultLanguage = "en|US|iso8859-1";
Component builtinComponent(const std::string& installDate);

}  // namespace dmispd
