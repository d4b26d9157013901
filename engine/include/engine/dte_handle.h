// Typed engine handles: each stands for one keyed list in the engine's handle table.
#pragma once

#include <cstdint>

#include "engine/dte_types.h"

// How DteDestroyHandle frees the data of a handle type's cells (std::free unless set).
using DteDataDeleter = void (*)(void*);
void DteSetHandleDataDeleter(DteHandleType type, DteDataDeleter deleter);

DteHandle DteCreateHandle(DteHandleType type);
DteStatus DteDestroyHandle(DteHandle handle, std::uint16_t freeData);
DteHandleType DteGetHandleType(DteHandle handle);
std::uint32_t DteHandleCount(DteHandle handle);
DteStatus DteHandleAppend(DteHandle handle, std::uint32_t key, void* data);
DteStatus DteHandleInsert(DteHandle handle, std::uint32_t* key, void* data, std::uint32_t beforeKey);
DteStatus DteHandleRemove(DteHandle handle, std::uint32_t key);
void* DteHandleFind(DteHandle handle, std::uint32_t key);
std::uint16_t DteHandleHasKey(DteHandle handle, std::uint32_t key);
void* DteHandleFirst(DteHandle handle, std::uint32_t* key);
void* DteHandleLast(DteHandle handle, std::uint32_t* key);
void* DteHandleNext(DteHandle handle, std::uint32_t* key);
// Hands each cell's key and data to visit, in list order, in one walk under the list's lock:
// visit must not change this list. The number of cells visited (0 when not a handle).
using DteCellVisitor = void (*)(void* context, std::uint32_t key, void* data);
std::uint32_t DteHandleVisit(DteHandle handle, DteCellVisitor visit, void* context);
DteStatus DteHandleSetData(DteHandle handle, std::uint32_t key, void* data);
void DteHandleSetCellState(DteHandle handle, std::uint32_t key, std::uint32_t state);
std::uint32_t DteHandleCellState(DteHandle handle, std::uint32_t key);
std::uint16_t DteHandleRekey(DteHandle handle, const void* data, std::uint32_t newKey);
DteStatus DteHandleMove(DteHandle handle, std::uint32_t key, std::uint32_t beforeKey);
DteStatus DteHandleMerge(DteHandle handle, DteHandle other, std::uint32_t beforeKey);
DteStatus DteHandleSortByKey(DteHandle handle);
void DteHandleRenumberKeys(DteHandle handle);
// The handle's next key (0 when not a handle).
std::uint32_t DteHandleNextKey(DteHandle handle);
// Number of handles in the table.
std::uint32_t DteHandleTableSize();
