// Allocation and deep release of the DMI structures, shared by the library's release calls, the
// engine helpers and the wire decoder. Everything lives on the C heap.
#pragma once

#include "dmi/dmitypes.h"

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
