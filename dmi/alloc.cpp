// Making, copying, clearing and deep release of the DMI structures on the C heap.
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

void freeAttributeValues(DmiAttributeValues* l) { release(l); }
void freeAttributeIds(DmiAttributeIds* l) { release(l); }
void clearRowRequest(DmiRowRequest& r) { clear(r); }
void clearRowData(DmiRowData& r) { clear(r); }
void freeStringList(DmiStringList* l) { release(l); }
void freeMultiRowRequest(DmiMultiRowRequest* l) { release(l); }
void freeMultiRowData(DmiMultiRowData* l) { release(l); }
void freeFileDataList(DmiFileDataList* l) { release(l); }
void freeFileTypeList(DmiFileTypeList* l) { release(l); }
void clearComponentInfo(DmiComponentInfo& c) { clear(c); }
void freeComponentInfo(DmiComponentInfo* c) { release(c); }
void freeComponentList(DmiComponentList* l) { release(l); }
void clearGroupInfo(DmiGroupInfo& g) { clear(g); }
void freeGroupInfo(DmiGroupInfo* g) { release(g); }
void freeGroupList(DmiGroupList* l) { release(l); }
void freeEnumList(DmiEnumList* l) { release(l); }
void freeAttributeList(DmiAttributeList* l) { release(l); }
void freeClassNameList(DmiClassNameList* l) { release(l); }
void freeConnectionInfo(ConnectionInfo* c) { release(c); }
void clearNodeAddress(DmiNodeAddress& a) { clear(a); }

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
