/* The engine's helpers that make, copy, free and compare the DMI structures it builds itself.
 * They allocate on the C heap, as the client library does, so a structure made here may also be
 * given to the library's release calls. A null argument makes each do nothing and return 0 or
 * null. */
#ifndef DMI_DMISTRUCT_H
#define DMI_DMISTRUCT_H

#include "dmi/dmitypes.h"

#ifdef __cplusplus
extern "C" {
#endif

DmiAttributeValues* DteAllocAttributeValues(uint32_t n);
/* The target's array must hold the source's count; returns 1 when copied. */
int DteCopyAttributeValues(DmiAttributeValues* target, const DmiAttributeValues* source);
void DteFreeAttributeValues(DmiAttributeValues* list, int freeShell);

DmiAttributeIds* DteAllocAttributeIds(uint32_t n);
void DteFreeAttributeIds(DmiAttributeIds* list, int freeShell);

DmiMultiRowRequest* DteAllocMultiRowRequest(uint32_t n);
DmiMultiRowData* DteAllocMultiRowData(uint32_t n);
void DteFreeMultiRowRequest(DmiMultiRowRequest* list, int freeShell);
void DteFreeMultiRowData(DmiMultiRowData* list, int freeShell);

DmiDataUnion* DteResetDataUnion(DmiDataUnion* u);
void DteFreeDataUnion(DmiDataUnion* u, int freeShell);

DmiFileDataList* DteAllocFileDataList(uint32_t n);
void DteFreeFileDataList(DmiFileDataList* list, int freeShell);
int DteCopyFileDataList(DmiFileDataList* target, const DmiFileDataList* source);
int DteCopyFileDataListWithDir(DmiFileDataList* target, const DmiFileDataList* source,
                               const char* directory);

void DteFreeDmiString(DmiString* s);
int DteSetDmiStringText(DmiString** slot, const char* text);
int DteDmiStringToText(char** slot, const DmiString* s);
int DteCopyDmiString(DmiString** slot, const DmiString* source);

int DteEqualDmiStrings(const DmiString* a, const DmiString* b);
int DteEqualDataUnions(const DmiDataUnion* a, const DmiDataUnion* b);
int DteDmiStringEqualsText(const char* text, const DmiString* s, int exact);

#ifdef __cplusplus
}
#endif

#endif
