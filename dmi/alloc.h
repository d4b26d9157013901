// Allocation and deep release of the DMI structures, shared by the library's release calls, the
// engine helpers and the wire decoder. Everything lives on the C heap.
#pragma once

#include "dmi/dmitypes.h"
#include "fields.h"

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string_view>

namespace dmi::mem {

// Zeroed memory for n objects of T; null when n is 0 is not an error (returns a 1-byte block).
template <typename T>
T* allocArray(std::size_t n) {
    return static_cast<T*>(std::calloc(n == 0 ? 1 : n, sizeof(T)));
}

DmiString* makeString(const char* bytes, std::uint32_t size);  // exactly size bytes (+ hidden NUL)
DmiString* makeStringFromText(std::string_view text);          // counts one terminating NUL
DmiDate* makeDate(const char* bytes28);

void freeString(DmiString* s);
void clearUnion(DmiDataUnion& u);  // frees what the value owns, keeps the type, value := 0

// Deep release by the structures' field descriptions (fields.h): everything a structure points
// to, then (release) the structure itself; the pointers are left null.
class Releaser {
public:
    void number(std::uint32_t&) {}
    void string(DmiString*& s) {
        freeString(s);
        s = nullptr;
    }
    void value(DmiDataUnion& u) { clearUnion(u); }
    template <typename T>
    void optional(T*& p) {
        if (p == nullptr) return;
        body(*p);
        std::free(p);
        p = nullptr;
    }
    template <typename T>
    void body(T& x) {
        if constexpr (fields::List<T>) {
            if (x.list != nullptr)
                for (std::uint32_t i = 0; i < x.count; ++i) fields::entry(*this, x.list[i]);
            std::free(x.list);
            x.list = nullptr;
            x.count = 0;
        } else {
            fields::visit(*this, x);
        }
    }
};

template <typename T>
void release(T*& p) {
    Releaser().optional(p);
}
template <typename T>
void clear(T& x) {
    Releaser().body(x);
}
void freeUnion(DmiDataUnion* u);
void freeAttributeValues(DmiAttributeValues* l);
void freeAttributeIds(DmiAttributeIds* l);
void clearRowRequest(DmiRowRequest& r);
void clearRowData(DmiRowData& r);
void freeStringList(DmiStringList* l);
void freeMultiRowRequest(DmiMultiRowRequest* l);
void freeMultiRowData(DmiMultiRowData* l);
void freeFileDataList(DmiFileDataList* l);
void freeFileTypeList(DmiFileTypeList* l);
void clearComponentInfo(DmiComponentInfo& c);
void freeComponentInfo(DmiComponentInfo* c);
void freeComponentList(DmiComponentList* l);
void clearGroupInfo(DmiGroupInfo& g);
void freeGroupInfo(DmiGroupInfo* g);
void freeGroupList(DmiGroupList* l);
void freeEnumList(DmiEnumList* l);
void freeAttributeList(DmiAttributeList* l);
void freeClassNameList(DmiClassNameList* l);
void freeConnectionInfo(ConnectionInfo* c);
void clearNodeAddress(DmiNodeAddress& a);

// Deep copies (null in, null out; null also when memory runs out).
DmiString* copyString(const DmiString* s);
bool copyUnion(DmiDataUnion& target, const DmiDataUnion& source);
DmiAttributeValues* copyAttributeValues(const DmiAttributeValues* l);
DmiAttributeIds* copyAttributeIds(const DmiAttributeIds* l);

}  // namespace dmi::mem
