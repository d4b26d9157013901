/*
 * Builds, copies and releases the DMI structures with calloc and free, following the ownership
 * tree from the outside in. The free functions release what a structure owns and then the
 * structure, and accept null. The clear functions release only the contents and reset the owning
 * pointers, for structures that sit inside an array or belong to the caller. List functions
 * combine the two: contents of the entries, then the array, then the header. Copies share no
 * memory with their source, and a copy that fails midway is released before null is returned.
 */
#include "alloc.h"

#include <cstdlib>
#include <cstring>

namespace dmi::mem {

DmiString* makeString(const char* bytes, std::uint32_t size) {
    auto* s = allocArray<DmiString>(1);
    if (s == nullptr) return nullptr;
    // Widened before adding 1, so that with a 64-bit size_t the largest size does not wrap to 0.
    // The extra zeroed byte terminates the body but is not counted in size.
    s->body = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
    if (s->body == nullptr) {
        std::free(s);
        return nullptr;
    }
    // With null bytes the body stays all zeros at the requested size.
    if (bytes != nullptr && size > 0) std::memcpy(s->body, bytes, size);
    s->size = size;
    return s;
}

// The terminator is part of size here: "abc" gives size 4, where makeString("abc", 3) gives 3.
DmiString* makeStringFromText(std::string_view text) {
    DmiString* s = makeString(text.data(), static_cast<std::uint32_t>(text.size() + 1));
    if (s != nullptr) s->body[text.size()] = '\0';
    return s;
}

DmiDate* makeDate(const char* bytes28) {
    auto* d = allocArray<DmiDate>(1);
    // Copies the whole fixed-size field, so the source must be that long; null leaves the date
    // zeroed.
    if (d != nullptr && bytes28 != nullptr) std::memcpy(d->bytes, bytes28, sizeof d->bytes);
    return d;
}

void freeString(DmiString* s) {
    if (s == nullptr) return;
    std::free(s->body);
    std::free(s);
}

// The type decides which pointer is live, so it must match the stored value; for types without
// owned memory nothing is freed.
void clearUnion(DmiDataUnion& u) {
    switch (u.type) {
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING: freeString(u.value.str); break;
    case DMI_DATATYPE_DATE: std::free(u.value.date); break;
    default: break;
    }
    // Also wipes the pointer just freed, so clearing the same union again frees nothing.
    u.value.counter64 = 0;
}

void freeUnion(DmiDataUnion* u) {
    if (u == nullptr) return;
    clearUnion(*u);
    std::free(u);
}

void freeAttributeValues(DmiAttributeValues* l) {
    if (l == nullptr) return;
    // A null array is skipped whatever count says.
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) clearUnion(l->list[i].data);
    std::free(l->list);
    std::free(l);
}

void freeAttributeIds(DmiAttributeIds* l) {
    if (l == nullptr) return;
    std::free(l->list);
    std::free(l);
}

// The request itself is not freed, because in a multi-row request it is an element of the array.
void clearRowRequest(DmiRowRequest& r) {
    freeAttributeValues(r.keyList);
    freeAttributeIds(r.ids);
    r.keyList = nullptr;
    r.ids = nullptr;
}

void clearRowData(DmiRowData& r) {
    freeString(r.className);
    freeAttributeValues(r.keyList);
    freeAttributeValues(r.values);
    r.className = nullptr;
    r.keyList = nullptr;
    r.values = nullptr;
}

// The array holds pointers, so each string is freed whole, header included.
void freeStringList(DmiStringList* l) {
    if (l == nullptr) return;
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) freeString(l->list[i]);
    std::free(l->list);
    std::free(l);
}

void freeMultiRowRequest(DmiMultiRowRequest* l) {
    if (l == nullptr) return;
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) clearRowRequest(l->list[i]);
    std::free(l->list);
    std::free(l);
}

void freeMultiRowData(DmiMultiRowData* l) {
    if (l == nullptr) return;
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) clearRowData(l->list[i]);
    std::free(l->list);
    std::free(l);
}

void freeFileDataList(DmiFileDataList* l) {
    if (l == nullptr) return;
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) freeString(l->list[i].fileData);
    std::free(l->list);
    std::free(l);
}

// Entries are released with the array alone; nothing is followed from them.
void freeFileTypeList(DmiFileTypeList* l) {
    if (l == nullptr) return;
    std::free(l->list);
    std::free(l);
}

void clearComponentInfo(DmiComponentInfo& c) {
    freeString(c.name);
    freeString(c.pragma);
    freeString(c.description);
    c.name = c.pragma = c.description = nullptr;
}

void freeComponentInfo(DmiComponentInfo* c) {
    if (c == nullptr) return;
    clearComponentInfo(*c);
    std::free(c);
}

void freeComponentList(DmiComponentList* l) {
    if (l == nullptr) return;
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) clearComponentInfo(l->list[i]);
    std::free(l->list);
    std::free(l);
}

void clearGroupInfo(DmiGroupInfo& g) {
    freeString(g.name);
    freeString(g.pragma);
    freeString(g.className);
    freeString(g.description);
    freeAttributeIds(g.keyList);
    g.name = g.pragma = g.className = g.description = nullptr;
    g.keyList = nullptr;
}

void freeGroupInfo(DmiGroupInfo* g) {
    if (g == nullptr) return;
    clearGroupInfo(*g);
    std::free(g);
}

void freeGroupList(DmiGroupList* l) {
    if (l == nullptr) return;
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) clearGroupInfo(l->list[i]);
    std::free(l->list);
    std::free(l);
}

void freeEnumList(DmiEnumList* l) {
    if (l == nullptr) return;
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) freeString(l->list[i].name);
    std::free(l->list);
    std::free(l);
}

// Attribute entries own three strings and a nested enum list, which must go before the array that
// holds their pointers.
void freeAttributeList(DmiAttributeList* l) {
    if (l == nullptr) return;
    if (l->list != nullptr) {
        for (std::uint32_t i = 0; i < l->count; ++i) {
            DmiAttributeInfo& a = l->list[i];
            freeString(a.name);
            freeString(a.pragma);
            freeString(a.description);
            freeEnumList(a.enumList);
        }
    }
    std::free(l->list);
    std::free(l);
}

void freeClassNameList(DmiClassNameList* l) {
    if (l == nullptr) return;
    if (l->list != nullptr)
        for (std::uint32_t i = 0; i < l->count; ++i) freeString(l->list[i].className);
    std::free(l->list);
    std::free(l);
}

void freeConnectionInfo(ConnectionInfo* c) {
    if (c == nullptr) return;
    freeString(c->target);
    freeString(c->rpcType);
    freeString(c->transport);
    std::free(c);
}

void clearNodeAddress(DmiNodeAddress& a) {
    freeString(a.address);
    freeString(a.rpc);
    freeString(a.transport);
    a.address = a.rpc = a.transport = nullptr;
}

DmiString* copyString(const DmiString* s) {
    if (s == nullptr) return nullptr;
    // A null body is kept as null together with its size; makeString would turn it into a zeroed
    // buffer.
    if (s->body == nullptr) {
        auto* c = allocArray<DmiString>(1);
        if (c != nullptr) c->size = s->size;
        return c;
    }
    return makeString(s->body, s->size);
}

// Overwrites target without freeing it, so target must own nothing beforehand. A null string or
// date in the source counts as a successful copy. On false the target holds a null pointer and can
// still go through clearUnion.
bool copyUnion(DmiDataUnion& target, const DmiDataUnion& source) {
    target.type = source.type;
    target.value.counter64 = 0;
    switch (source.type) {
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING:
        if (source.value.str == nullptr) return true;
        target.value.str = copyString(source.value.str);
        return target.value.str != nullptr;
    case DMI_DATATYPE_DATE:
        if (source.value.date == nullptr) return true;
        target.value.date = makeDate(source.value.date->bytes);
        return target.value.date != nullptr;
    default: target.value = source.value; return true;
    }
}

DmiAttributeValues* copyAttributeValues(const DmiAttributeValues* l) {
    if (l == nullptr) return nullptr;
    auto* c = allocArray<DmiAttributeValues>(1);
    if (c == nullptr) return nullptr;
    c->list = allocArray<DmiAttributeData>(l->count);
    // allocArray returns a block even for a count of 0, so null here means that memory ran out.
    if (c->list == nullptr) {
        std::free(c);
        return nullptr;
    }
    c->count = l->count;
    for (std::uint32_t i = 0; i < l->count; ++i) {
        c->list[i].id = l->list[i].id;
        if (!copyUnion(c->list[i].data, l->list[i].data)) {
            // The array began zeroed, so a partial copy can be released over its full count: if
            // entry 2 of 5 fails, entries 0 and 1 are freed and 2 to 4 hold null pointers.
            freeAttributeValues(c);
            return nullptr;
        }
    }
    return c;
}

DmiAttributeIds* copyAttributeIds(const DmiAttributeIds* l) {
    if (l == nullptr) return nullptr;
    auto* c = allocArray<DmiAttributeIds>(1);
    if (c == nullptr) return nullptr;
    c->list = allocArray<DmiId>(l->count);
    if (c->list == nullptr) {
        std::free(c);
        return nullptr;
    }
    c->count = l->count;
    // An empty list may have a null array, which must not be passed to memcpy.
    if (l->count > 0) std::memcpy(c->list, l->list, sizeof(DmiId) * l->count);
    return c;
}

}  // namespace dmi::mem
