// Values between the wire's structures and the database: conversion, comparison, size and
// enumeration checks, the key rules of rows, and the info records written to the wire.
#include "values.h"

#include <cstring>

namespace dmispd {

namespace {

bool isString(std::uint32_t t) {
    return t == DMI_DATATYPE_OCTETSTRING || t == DMI_DATATYPE_DISPLAYSTRING;
}

// The view points into s, so s must outlive it. One NUL at most is dropped.
std::string_view withoutNul(const std::string& s) {
    std::string_view v(s);
    if (!v.empty() && v.back() == '\0') v.remove_suffix(1);
    return v;
}

}  // namespace

std::string textOf(const DmiString* s) {
    if (s == nullptr || s->body == nullptr) return {};
    // The counted size decides the length, so NULs inside the text survive; size 3 with "ab\0"
    // gives "ab".
    std::string t(s->body, s->size);
    if (!t.empty() && t.back() == '\0') t.pop_back();
    return t;
}

Value fromUnion(const DmiDataUnion& u) {
    Value v;
    v.type = u.type;
    switch (u.type) {
    // All three are read through the counter member, so a negative integer is held as its bit
    // pattern; writeValue and sameValue narrow number to 32 bits again.
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER: v.number = u.value.counter; break;
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING:
        // A null string pointer leaves bytes unset, while a null body gives an empty string;
        // writeValue sends the first as 0 and the second as 1 with length 0.
        if (u.value.str != nullptr)
            v.bytes = u.value.str->body != nullptr ? std::string(u.value.str->body, u.value.str->size)
                                                   : std::string();
        break;
    case DMI_DATATYPE_DATE:
        if (u.value.date != nullptr) {
            std::array<char, 28> d{};
            std::memcpy(d.data(), u.value.date->bytes, d.size());
            v.date = d;
        }
        break;
    default: v.number = u.value.counter64; break;
    }
    return v;
}

// The type goes first because it decides the layout that follows. This switch must group the types
// as fromUnion does, or a member that was never filled would be sent.
void writeValue(dmi::wire::Writer& w, const Value& v) {
    w.u32(v.type);
    switch (v.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER: w.u32(static_cast<std::uint32_t>(v.number)); break;
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING:
        if (v.bytes) {
            w.u8(1);
            w.u32(static_cast<std::uint32_t>(v.bytes->size()));
            w.raw(v.bytes->data(), v.bytes->size());
        } else {
            w.u8(0);
        }
        break;
    case DMI_DATATYPE_DATE:
        if (v.date) {
            w.u8(1);
            // The array's size is fixed, so no length precedes a date.
            w.raw(v.date->data(), v.date->size());
        } else {
            w.u8(0);
        }
        break;
    default: w.u64(v.number); break;
    }
}

void writeText(dmi::wire::Writer& w, const std::optional<std::string>& t) {
    if (t)
        w.text(*t);
    else
        w.u8(0);
}

bool sameValue(const Value& a, const Value& b) {
    // Types must match exactly: a counter of 5 differs from a gauge of 5.
    if (a.type != b.type) return false;
    switch (a.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER:
        return static_cast<std::uint32_t>(a.number) == static_cast<std::uint32_t>(b.number);
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64: return a.number == b.number;
    // Every byte counts here, a final NUL included; two absent values are equal, but absent and
    // empty are not.
    case DMI_DATATYPE_OCTETSTRING: return a.bytes == b.bytes;
    case DMI_DATATYPE_DISPLAYSTRING:
        if (!a.bytes || !b.bytes) return !a.bytes && !b.bytes;
        return withoutNul(*a.bytes) == withoutNul(*b.bytes);
    case DMI_DATATYPE_DATE: return a.date == b.date;
    default: return a.number == b.number;
    }
}

bool fitsMaxSize(const Attribute& a, const Value& v) {
    // A maxSize of 0 means no limit, and an absent string has nothing to measure.
    if (!isString(a.type) || !v.bytes || a.maxSize == 0) return true;
    std::size_t size = v.bytes->size();
    // With maxSize 4, "abcd" plus its NUL counts as 4 and fits, while an octet string of the same
    // five bytes does not.
    if (a.type == DMI_DATATYPE_DISPLAYSTRING && size > 0 && v.bytes->back() == '\0') --size;
    return size <= a.maxSize;
}

void cutToMaxSize(const Attribute& a, Value& v) {
    if (fitsMaxSize(a, v) || !v.bytes) return;
    const bool nul = a.type == DMI_DATATYPE_DISPLAYSTRING && v.bytes->back() == '\0';
    v.bytes->resize(a.maxSize);
    if (nul) v.bytes->push_back('\0');
}

bool inEnumeration(const Attribute& a, const Value& v) {
    if (!a.hasEnum || a.enumeration.empty() || isString(v.type) || v.type == DMI_DATATYPE_DATE) return true;
    for (const auto& e : a.enumeration)
        if (e.value == static_cast<std::uint32_t>(v.number)) return true;
    return false;
}

DmiErrorStatus checkKeys(const Group& g, const DmiAttributeValues& keys) {
    // Equal counts together with the ban on repeats below mean that an accepted list names each
    // key once, in whatever order.
    if (keys.count != g.keys.size() || keys.list == nullptr) return DMIERR_ILLEGAL_KEYS;
    std::vector<bool> seen(g.keys.size(), false);
    for (std::uint32_t i = 0; i < keys.count; ++i) {
        const DmiAttributeData& k = keys.list[i];
        // One past the last slot stands for "no such key". With keys {1, 4}, a list of ids 4, 4
        // fills slot 1 and is refused at the second 4.
        std::size_t slot = g.keys.size();
        for (std::size_t j = 0; j < g.keys.size(); ++j)
            if (g.keys[j] == k.id) slot = j;
        if (slot == g.keys.size() || seen[slot]) return DMIERR_ILLEGAL_KEYS;
        seen[slot] = true;
        const int at = attributeIndex(g, k.id);
        if (at < 0 || g.attributes[static_cast<std::size_t>(at)].type != k.data.type)
            return DMIERR_ILLEGAL_KEYS;
        // A key needs a value to compare, so null pointers are refused before findRow sees them.
        if (isString(k.data.type) && k.data.value.str == nullptr) return DMIERR_ILLEGAL_KEYS;
        if (k.data.type == DMI_DATATYPE_DATE && k.data.value.date == nullptr) return DMIERR_ILLEGAL_KEYS;
    }
    return 0;
}

// The list must have passed checkKeys, because the position from attributeIndex is used as an
// index untested. The first matching row wins, and an empty list would match row 0.
int findRow(const Group& g, const DmiAttributeValues& keys) {
    for (std::size_t r = 0; r < g.rows.size(); ++r) {
        bool all = true;
        for (std::uint32_t i = 0; i < keys.count && all; ++i) {
            const int at = attributeIndex(g, keys.list[i].id);
            const auto& stored = g.rows[r].values[static_cast<std::size_t>(at)];
            all = stored && sameValue(*stored, fromUnion(keys.list[i].data));
        }
        if (all) return static_cast<int>(r);
    }
    return -1;
}

bool rowKeysEqual(const Group& g, const Row& a, const Row& b) {
    for (auto k : g.keys) {
        const auto at = static_cast<std::size_t>(attributeIndex(g, k));
        const auto& x = a.values[at];
        const auto& y = b.values[at];
        // Two rows that both lack a value for a key agree in that key.
        if (x.has_value() != y.has_value()) return false;
        if (x && !sameValue(*x, *y)) return false;
    }
    return true;
}

void writeComponentInfo(dmi::wire::Writer& w, const Component& c, bool pragma, bool description,
                        bool exact) {
    w.u32(c.id);
    w.text(c.name);
    // A text that was not asked for goes out as the same 0 byte as one that does not exist.
    writeText(w, pragma ? c.pragma : std::nullopt);
    writeText(w, description ? c.description : std::nullopt);
    w.u32(exact ? 1 : 0);
}

void writeGroupInfo(dmi::wire::Writer& w, const Group& g, bool pragma, bool description) {
    w.u32(g.id);
    w.text(g.name);
    writeText(w, pragma ? g.pragma : std::nullopt);
    w.text(g.className);
    writeText(w, description ? g.description : std::nullopt);
    // Keys {1, 4} go out as 1, 2, 1, 4: presence, count, then the ids in key order.
    if (g.keys.empty()) {
        w.u8(0);
    } else {
        w.u8(1);
        w.u32(static_cast<std::uint32_t>(g.keys.size()));
        for (auto k : g.keys) w.u32(k);
    }
}

// The stored value of one attribute of one row, or why there is none.
DmiErrorStatus readable(const Attribute& a) {
    if (a.access == DMI_WRITE_ONLY) return DMIERR_ILLEGAL_TO_GET;
    if (a.access == DMI_UNSUPPORTED) return DMIERR_ATTRIBUTE_NOT_SUPPORTED;
    return 0;
}

// The row a request names: keyless groups have their one row; keyed groups need a valid key
// list (none names the first row).
DmiErrorStatus rowByKeys(const Group& g, const DmiAttributeValues* keys, std::size_t& row) {
    // This comes before the key check, so a group without rows gives this status even for a
    // malformed list.
    if (g.rows.empty()) return DMIERR_ROW_NOT_FOUND;
    if (g.keys.empty() || keys == nullptr || keys->count == 0) {
        row = 0;
        return 0;
    }
    // row is assigned only on success; callers must test the status first.
    if (const DmiErrorStatus s = checkKeys(g, *keys)) return s;
    const int at = findRow(g, *keys);
    if (at < 0) return DMIERR_ROW_NOT_FOUND;
    row = static_cast<std::size_t>(at);
    return 0;
}

bool rowsInstrumented(const Group& g) {
    // A single stored row, or the lack of keys, already rules this out; after that one
    // instrumented key is enough.
    if (!g.rows.empty() || g.keys.empty()) return false;
    for (auto k : g.keys) {
        const int at = attributeIndex(g, k);
        if (at >= 0 && g.attributes[static_cast<std::size_t>(at)].instrumented) return true;
    }
    return false;
}

std::vector<std::string> classFields(const std::string& text) {
    // Starting with one empty field makes "" yield one field, and "A||B" yields "A", "" and "B".
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == '|')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

}  // namespace dmispd
