// The engine's public descriptions of components, groups and attributes, and the value record,
// as the database queries and the browse readers hand them to the windows. Every text is a
// NUL-terminated heap copy (null when absent); the records live in engine buffers that the next
// call of the same kind replaces, and the windows never free them.
#pragma once

#include <cstdint>

#include "dmi/dmitypes.h"
#include "engine/dte_command_flags.h"

struct DteComponentInfo {
    std::uint32_t id = 0;
    std::uint16_t installed = 0;
    char* name = nullptr;
    char* description = nullptr;
    char* pragma = nullptr;
    std::uint32_t classCount = 0;
    char** classes = nullptr;  // classCount texts: the class names of the groups, in group order
};

// A key of a group info record (or an attribute entry of a candidate group). The two texts are
// left null by the readers; a text set into them must come from malloc, and the engine frees it
// with the record.
struct DteKeyEntry {
    std::uint32_t attributeId = 0;
    std::uint32_t type = 0;
    char* name = nullptr;
    char* text = nullptr;
};

struct DteGroupInfo {
    std::uint32_t componentId = 0;
    std::uint32_t groupId = 0;
    std::uint32_t attributeCount = 0;
    char* name = nullptr;
    char* description = nullptr;
    char* className = nullptr;
    char* pragma = nullptr;
    std::uint32_t rowCount = 0;
    std::uint32_t keyCount = 0;
    DteCommandFlags flags{kDteFactNotRead};
    DteKeyEntry* keys = nullptr;  // keyCount entries
};

struct DteInfoEnumEntry {
    std::uint32_t value = 0;
    char* name = nullptr;
};

struct DteAttributeInfo {
    std::uint32_t componentId = 0;
    std::uint32_t groupId = 0;
    std::uint32_t attributeId = 0;
    char* name = nullptr;
    char* description = nullptr;
    char* pragma = nullptr;
    std::uint32_t access = 0;   // 1 read-only, 2 read-write, 3 write-only, 4 unsupported
    std::uint32_t storage = 0;  // 0 common, 1 specific
    std::uint32_t type = 0;     // DMI data type
    std::uint32_t maxSize = 0;
    std::uint32_t enumCount = 0;
    DteCommandFlags flags{kDteFactNotRead};
    DteInfoEnumEntry* enumeration = nullptr;  // enumCount entries
};

// One attribute's value: the windows build one to set a value (they own it then); the value
// reads hand one out of an engine buffer.
struct DteValueRecord {
    std::uint32_t attributeId = 0;
    std::uint32_t type = 0;
    void* reserved = nullptr;       // left null; freed with the record when set
    DmiDataUnion* value = nullptr;  // the value
};
