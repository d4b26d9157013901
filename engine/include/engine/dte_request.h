// The request block: the arguments of one DMI call, the query block of the windows' engine
// queries and the cursor of the TEL viewer copies.
#pragma once

#include <cstdint>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

struct DteConnection;

// Bits of DteFreeRequestBlock's mask; a negative mask also frees the block itself.
inline constexpr std::int32_t kDteFreeFiles = 1;
inline constexpr std::int32_t kDteFreeLanguage = 2;
inline constexpr std::int32_t kDteFreeKeyList = 4;
inline constexpr std::int32_t kDteFreeClassName = 8;
inline constexpr std::int32_t kDteFreeAttributeIds = 16;
inline constexpr std::int32_t kDteFreeRowData = 32;
inline constexpr std::int32_t kDteFreeRowRequest = 64;
inline constexpr std::int32_t kDteFreeEverything = -1;

struct DteRequestBlock {
    // SP calls: the connection's DMI handle; a viewer cursor: the TEL handle.
    std::uint32_t target = 0;
    // Window queries: the connection queried.
    DteConnection* connection = nullptr;
    std::uint32_t cursorKey = 0;  // key of the current item of a walk
    DteStatus status = 0;         // result of a query
    DteCommandCode command = 0;
    DmiId componentId = 0;
    DmiId groupId = 0;
    DmiId attributeId = 0;
    std::uint32_t reserved = 0;
    std::uint32_t row = 1;   // 1 = the first row; a viewer cursor: the record index in the step
    std::uint32_t mode = 0;  // window queries
    DmiFileDataList* files = nullptr;          // owned (mask 1)
    DmiString* language = nullptr;             // owned (mask 2)
    std::uint32_t requestMode = 0;             // 0 unique, 1 first, 2 next
    DmiMultiRowData* rowData = nullptr;        // owned (mask 32)
    DmiMultiRowRequest* rowRequest = nullptr;  // owned (mask 64)
    DmiAttributeValues* keyList = nullptr;     // owned (mask 4)
    std::uint32_t maxCount = 0;
    std::uint16_t getPragma = 0;
    std::uint16_t getDescription = 0;
    DmiString* className = nullptr;            // owned (mask 8)
    std::uint32_t setMode = 0;                 // 0 set, 1 reserve, 2 release
    DmiAttributeIds* attributeIds = nullptr;   // owned (mask 16)
};

// Initialises the block (allocates one when null is given): every field 0 except row = 1.
DteRequestBlock* DteInitRequestBlock(DteRequestBlock* block);
// Frees each member whose mask bit is set and clears its field; a negative mask also frees the
// block (which must then come from DteInitRequestBlock(nullptr)).
void DteFreeRequestBlock(DteRequestBlock* block, std::int32_t mask);
