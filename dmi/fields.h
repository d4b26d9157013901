// Each DMI structure's fields, described once in their wire order. The wire writer, the wire
// reader and the deep release walk the same description, so adding a field is one line here.
//
// A visitor V provides:
//   number(std::uint32_t&)       a u32 field
//   string(DmiString*&)          a string (see the string encoding in dmi/wire.h)
//   value(DmiDataUnion&)         a typed value
//   optional(T*&)                a pointer to a record or a list: a presence byte, then the
//                                record's fields or the list's count and entries
// Lists are the structures with `count` and `list`; their entries are u32s, strings or records.
#pragma once

#include "dmi/dmitypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace dmi::fields {

template <typename V> void visit(V& v, DmiAttributeData& x) {
    v.number(x.id);
    v.value(x.data);
}
template <typename V> void visit(V& v, DmiRowRequest& x) {
    v.number(x.compId);
    v.number(x.groupId);
    v.number(x.requestMode);
    v.optional(x.keyList);
    v.optional(x.ids);
}
template <typename V> void visit(V& v, DmiRowData& x) {
    v.number(x.compId);
    v.number(x.groupId);
    v.string(x.className);
    v.optional(x.keyList);
    v.optional(x.values);
}
template <typename V> void visit(V& v, DmiFileDataInfo& x) {
    v.number(x.fileType);
    v.string(x.fileData);
}
template <typename V> void visit(V& v, DmiComponentInfo& x) {
    v.number(x.id);
    v.string(x.name);
    v.string(x.pragma);
    v.string(x.description);
    v.number(x.exactMatch);
}
template <typename V> void visit(V& v, DmiGroupInfo& x) {
    v.number(x.id);
    v.string(x.name);
    v.string(x.pragma);
    v.string(x.className);
    v.string(x.description);
    v.optional(x.keyList);
}
template <typename V> void visit(V& v, DmiEnumInfo& x) {
    v.string(x.name);
    v.number(x.value);
}
template <typename V> void visit(V& v, DmiAttributeInfo& x) {
    v.number(x.id);
    v.string(x.name);
    v.string(x.pragma);
    v.string(x.description);
    v.number(x.storage);
    v.number(x.access);
    v.number(x.type);
    v.number(x.maxSize);
    v.optional(x.enumList);
}
template <typename V> void visit(V& v, DmiClassNameInfo& x) {
    v.number(x.id);
    v.string(x.className);
}
template <typename V> void visit(V& v, DmiAccessData& x) {
    v.number(x.groupId);
    v.number(x.attributeId);
}
template <typename V> void visit(V& v, DmiNodeAddress& x) {
    v.string(x.address);
    v.string(x.rpc);
    v.string(x.transport);
}
template <typename V> void visit(V& v, ConnectionInfo& x) {
    v.string(x.target);
    v.string(x.rpcType);
    v.string(x.transport);
}

// A list structure: a count and an array of entries.
template <typename T>
concept List = requires(T t) {
    t.count;
    t.list;
};

template <List L>
using Entry = std::remove_pointer_t<decltype(L::list)>;

// The fewest wire bytes an entry of each kind takes: a reader refuses a count whose entries
// cannot fit in the bytes that remain.
struct MinimumSize {
    std::size_t bytes = 0;
    void number(std::uint32_t&) { bytes += 4; }
    void string(DmiString*&) { bytes += 1; }
    void value(DmiDataUnion&) { bytes += 5; }  // the type and at least one byte of value
    template <typename T> void optional(T*&) { bytes += 1; }
};

template <typename E>
std::size_t minimumSize() {
    if constexpr (std::is_same_v<E, std::uint32_t>) {
        return 4;
    } else if constexpr (std::is_same_v<E, DmiString*>) {
        return 1;
    } else {
        MinimumSize m;
        E probe{};
        visit(m, probe);
        return m.bytes;
    }
}

// Visits one entry of a list: a u32, a string or a record.
template <typename V, typename E>
void entry(V& v, E& e) {
    if constexpr (std::is_same_v<E, std::uint32_t>)
        v.number(e);
    else if constexpr (std::is_same_v<E, DmiString*>)
        v.string(e);
    else
        visit(v, e);
}

}  // namespace dmi::fields
