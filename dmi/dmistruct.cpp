// The engine's structure helpers.
#include "dmi/dmistruct.h"

#include "alloc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace dmi;

namespace {

// Looks at the raw bytes, whatever the type: a null pointer and a zero number both count as zero.
bool valueBytesZero(const DmiDataUnion& u) {
    unsigned char bytes[sizeof u.value];
    std::memcpy(bytes, &u.value, sizeof bytes);
    for (unsigned char b : bytes)
        if (b != 0) return false;
    return true;
}

// Searches by size and not up to a NUL, since the body need not be terminated.
bool hasBackslash(const DmiString* s) {
    return s != nullptr && s->body != nullptr && std::memchr(s->body, '\\', s->size) != nullptr;
}

}  // namespace

extern "C" {

// The list and its array are two separate allocations, and the shell is released if the array
// fails, so the caller gets both or null. Release the result with DteFreeAttributeValues and a
// non-zero freeShell.
DmiAttributeValues* DteAllocAttributeValues(uint32_t n) {
    auto* l = mem::allocArray<DmiAttributeValues>(1);
    if (l == nullptr) return nullptr;
    l->list = mem::allocArray<DmiAttributeData>(n);
    if (l->list == nullptr) {
        std::free(l);
        return nullptr;
    }
    l->count = n;
    return l;
}

// target->list must already have room for source->count entries, for example from
// DteAllocAttributeValues with that count.
int DteCopyAttributeValues(DmiAttributeValues* target, const DmiAttributeValues* source) {
    if (target == nullptr || source == nullptr) return 0;
    target->count = source->count;
    for (uint32_t i = 0; i < source->count; ++i) {
        DmiAttributeData& t = target->list[i];
        const DmiAttributeData& s = source->list[i];
        t.id = s.id;
        t.data.type = s.data.type;
        // Clears the 64-bit member first, so a zero source value leaves a zero number or a null
        // pointer without going through copyUnion.
        t.data.value.counter64 = 0;
        if (!valueBytesZero(s.data)) mem::copyUnion(t.data, s.data);
    }
    return 1;
}

// Pass 0 for freeShell when the list itself is a local or a member of another structure; only its
// contents are then freed. The pointer and count are reset, so a kept shell reads as empty and a
// second call finds nothing to free.
void DteFreeAttributeValues(DmiAttributeValues* list, int freeShell) {
    if (list == nullptr) return;
    if (list->list != nullptr)
        for (uint32_t i = 0; i < list->count; ++i) mem::clearUnion(list->list[i].data);
    std::free(list->list);
    list->list = nullptr;
    list->count = 0;
    if (freeShell) std::free(list);
}

DmiAttributeIds* DteAllocAttributeIds(uint32_t n) {
    auto* l = mem::allocArray<DmiAttributeIds>(1);
    if (l == nullptr) return nullptr;
    l->list = mem::allocArray<DmiId>(n);
    if (l->list == nullptr) {
        std::free(l);
        return nullptr;
    }
    l->count = n;
    return l;
}

// Ids own nothing, so there is no walk over the elements before the array is freed.
void DteFreeAttributeIds(DmiAttributeIds* list, int freeShell) {
    if (list == nullptr) return;
    std::free(list->list);
    list->list = nullptr;
    list->count = 0;
    if (freeShell) std::free(list);
}

DmiMultiRowRequest* DteAllocMultiRowRequest(uint32_t n) {
    auto* l = mem::allocArray<DmiMultiRowRequest>(1);
    if (l == nullptr) return nullptr;
    l->list = mem::allocArray<DmiRowRequest>(n);
    if (l->list == nullptr) {
        std::free(l);
        return nullptr;
    }
    l->count = n;
    return l;
}

DmiMultiRowData* DteAllocMultiRowData(uint32_t n) {
    auto* l = mem::allocArray<DmiMultiRowData>(1);
    if (l == nullptr) return nullptr;
    l->list = mem::allocArray<DmiRowData>(n);
    if (l->list == nullptr) {
        std::free(l);
        return nullptr;
    }
    l->count = n;
    return l;
}

// Each row request is cleared before the array goes, because the array holds the only pointers to
// what the rows own.
void DteFreeMultiRowRequest(DmiMultiRowRequest* list, int freeShell) {
    if (list == nullptr) return;
    if (list->list != nullptr)
        for (uint32_t i = 0; i < list->count; ++i) mem::clearRowRequest(list->list[i]);
    std::free(list->list);
    list->list = nullptr;
    list->count = 0;
    if (freeShell) std::free(list);
}

void DteFreeMultiRowData(DmiMultiRowData* list, int freeShell) {
    if (list == nullptr) return;
    if (list->list != nullptr)
        for (uint32_t i = 0; i < list->count; ++i) mem::clearRowData(list->list[i]);
    std::free(list->list);
    list->list = nullptr;
    list->count = 0;
    if (freeShell) std::free(list);
}

// Frees what the union holds and returns the same pointer with type 0. For null it returns a newly
// allocated union, so the caller must keep the return value.
DmiDataUnion* DteResetDataUnion(DmiDataUnion* u) {
    if (u == nullptr) return mem::allocArray<DmiDataUnion>(1);
    mem::clearUnion(*u);
    u->type = 0;
    return u;
}

void DteFreeDataUnion(DmiDataUnion* u, int freeShell) {
    if (u == nullptr) return;
    mem::clearUnion(*u);
    if (freeShell) std::free(u);
}

DmiFileDataList* DteAllocFileDataList(uint32_t n) {
    auto* l = mem::allocArray<DmiFileDataList>(1);
    if (l == nullptr) return nullptr;
    l->list = mem::allocArray<DmiFileDataInfo>(n);
    if (l->list == nullptr) {
        std::free(l);
        return nullptr;
    }
    l->count = n;
    return l;
}

void DteFreeFileDataList(DmiFileDataList* list, int freeShell) {
    if (list == nullptr) return;
    if (list->list != nullptr)
        for (uint32_t i = 0; i < list->count; ++i) mem::freeString(list->list[i].fileData);
    std::free(list->list);
    list->list = nullptr;
    list->count = 0;
    if (freeShell) std::free(list);
}

// Copies the entries and puts `directory` in front of names that contain no backslash.
// target->list needs room for source->count entries, and each must hold null or a string it owns,
// because the old one is freed. After a failed allocation the entries copied so far stay in the
// target, for the caller to free.
int DteCopyFileDataListWithDir(DmiFileDataList* target, const DmiFileDataList* source,
                               const char* directory) {
    if (target == nullptr || source == nullptr) return 0;
    target->count = source->count;
    const std::size_t dirLen = directory != nullptr ? std::strlen(directory) : 0;
    for (uint32_t i = 0; i < source->count; ++i) {
        DmiFileDataInfo& t = target->list[i];
        const DmiFileDataInfo& s = source->list[i];
        t.fileType = s.fileType;
        mem::freeString(t.fileData);
        t.fileData = nullptr;
        if (s.fileData == nullptr) continue;
        // No separator is added, so the directory must bring its own: "lib\" (4 bytes) and "a.mif"
        // with its NUL (6 bytes) give 10 bytes, "lib\a.mif" and the NUL. The size excludes the
        // directory's terminator.
        const bool prefix = directory != nullptr && !hasBackslash(s.fileData);
        const std::uint32_t size = s.fileData->size + (prefix ? static_cast<std::uint32_t>(dirLen) : 0);
        t.fileData = mem::makeString(nullptr, size);
        if (t.fileData == nullptr) return 0;
        std::size_t at = 0;
        if (prefix) {
            std::memcpy(t.fileData->body, directory, dirLen);
            at = dirLen;
        }
        if (s.fileData->body != nullptr && s.fileData->size > 0)
            std::memcpy(t.fileData->body + at, s.fileData->body, s.fileData->size);
    }
    return 1;
}

int DteCopyFileDataList(DmiFileDataList* target, const DmiFileDataList* source) {
    return DteCopyFileDataListWithDir(target, source, nullptr);
}

void DteFreeDmiString(DmiString* s) { mem::freeString(s); }

// The slot is overwritten without being read, so a string it held before remains the caller's to
// free.
int DteSetDmiStringText(DmiString** slot, const char* text) {
    if (slot == nullptr || text == nullptr) return 0;
    *slot = mem::makeStringFromText(text);
    return *slot != nullptr ? 1 : 0;
}

int DteDmiStringToText(char** slot, const DmiString* s) {
    if (slot == nullptr || s == nullptr) return 0;
    // The extra zeroed byte terminates the text even when the source has no NUL. The caller
    // releases it with free.
    char* text = static_cast<char*>(std::calloc(static_cast<std::size_t>(s->size) + 1, 1));
    if (text == nullptr) return 0;
    if (s->body != nullptr && s->size > 0) std::memcpy(text, s->body, s->size);
    *slot = text;
    return 1;
}

// Reuses the target's string and buffer where it can, so other pointers to that DmiString stay
// valid. A null slot gets a new one, which is taken back if its body cannot be allocated.
int DteCopyDmiString(DmiString** slot, const DmiString* source) {
    if (slot == nullptr || source == nullptr) return 0;
    const bool wasEmpty = *slot == nullptr;
    if (wasEmpty) {
        *slot = mem::allocArray<DmiString>(1);
        if (*slot == nullptr) return 0;
    }
    DmiString* t = *slot;
    // The size field doubles as the known capacity. After a 10-byte string is overwritten by a
    // 4-byte one, the size is 4, and a later 10-byte copy allocates again although the old buffer
    // would have fitted.
    if (t->body == nullptr || t->size < source->size) {
        std::free(t->body);
        t->body = static_cast<char*>(std::calloc(static_cast<std::size_t>(source->size) + 1, 1));
        if (t->body == nullptr) {
            t->size = 0;
            if (wasEmpty) {
                std::free(t);
                *slot = nullptr;
            }
            return 0;
        }
    }
    t->size = source->size;
    if (source->body != nullptr && source->size > 0) std::memcpy(t->body, source->body, source->size);
    return 1;
}

// Compares all bytes by size, so "a" with a counted NUL and "a" without one differ. Two nulls are
// equal, and so are any two empty strings, whatever their bodies.
int DteEqualDmiStrings(const DmiString* a, const DmiString* b) {
    if (a == b) return 1;
    if (a == nullptr || b == nullptr || a->size != b->size) return 0;
    if (a->size == 0) return 1;
    if (a->body == nullptr || b->body == nullptr) return a->body == b->body ? 1 : 0;
    return std::memcmp(a->body, b->body, a->size) == 0 ? 1 : 0;
}

// Types must match exactly: a counter and a gauge holding 5 are unequal. A type not listed here is
// unequal even to itself.
int DteEqualDataUnions(const DmiDataUnion* a, const DmiDataUnion* b) {
    if (a == nullptr || b == nullptr || a->type != b->type) return 0;
    switch (a->type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER: return a->value.counter == b->value.counter ? 1 : 0;
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64: return a->value.counter64 == b->value.counter64 ? 1 : 0;
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING: return DteEqualDmiStrings(a->value.str, b->value.str);
    case DMI_DATATYPE_DATE:
        if (a->value.date == nullptr || b->value.date == nullptr)
            return a->value.date == b->value.date ? 1 : 0;
        // Compares the 28 bytes as stored, so the same moment written in two ways does not match.
        return std::memcmp(a->value.date->bytes, b->value.date->bytes, 28) == 0 ? 1 : 0;
    default: return 0;
    }
}

// A null on either side counts as a match.
int DteDmiStringEqualsText(const char* text, const DmiString* s, int exact) {
    if (text == nullptr || s == nullptr) return 1;
    const std::size_t len = std::strlen(text);
    // The string's size must include the terminator: "abc" matches only a size of 4. The loop runs
    // to i == len, so the NUL is compared too.
    if (s->size != len + 1 || s->body == nullptr) return 0;
    for (std::size_t i = 0; i <= len; ++i) {
        const unsigned char x = static_cast<unsigned char>(text[i]);
        const unsigned char y = static_cast<unsigned char>(s->body[i]);
        if (exact ? x != y : std::tolower(x) != std::tolower(y)) return 0;
    }
    return 1;
}

}  // extern "C"
