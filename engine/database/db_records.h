// The records of an engine database (a handle of type 0xA001 holds component records keyed by
// component id).
#pragma once

#include <array>
#include <cstdint>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

// One fact word each: 2 not established, 1 the fact holds (3 in info records no reader filled).
inline constexpr int kDteCommandFlagWords = 26;
inline constexpr std::uint32_t kDteFactNotEstablished = 2;
inline constexpr std::uint32_t kDteFactHolds = 1;

struct DteCommandFlags {
    std::array<std::uint32_t, kDteCommandFlagWords> words;
    DteCommandFlags() { words.fill(kDteFactNotEstablished); }
};

// A path: its name and the file name for Dos, MacOS, OS2, Unix, Win16 and Win32 (null where none).
struct DtePathEntry {
    DmiString* name = nullptr;
    std::array<DmiString*, 6> environments{};
};

struct DteComponentRecord {
    std::uint32_t id = 0;           // 0 only while an alignment assigns ids
    std::uint16_t installed = 0;    // counts as installed in the SP under this id
    std::uint16_t deleteBound = 0;  // a loaded TEL's DmiDeleteComponent is bound to it
    char* sourcePath = nullptr;     // the path the install was given
    DmiString* name = nullptr;
    DmiString* description = nullptr;
    DmiString* pragma = nullptr;
    std::uint32_t pathCount = 0;
    std::uint32_t groupCount = 0;
    DtePathEntry* paths = nullptr;
    DteCommandFlags flags;
    DteHandle groups = 0;  // group list (0xA002), made with the first group
};

struct DteGroupRecord {
    std::uint32_t id = 0;
    DmiString* name = nullptr;
    DmiString* className = nullptr;
    DmiString* description = nullptr;
    DmiString* pragma = nullptr;
    std::uint32_t rowCount = 0;        // at least 1 when loaded from a BIF; 0 on a new cache record
    std::uint32_t attributeCount = 0;
    std::uint32_t keyCount = 0;
    DteCommandFlags flags;
    std::uint32_t* keyIds = nullptr;   // keyCount key attribute ids, in the order given
    DteHandle attributes = 0;          // attribute list (0xA003), made with the first attribute
};

// One allowed value or range of an attribute, chained from DteAttributeRecord::ranges; an
// expectation file makes them.
struct DteValueRange {
    DmiDate date{};                    // an allowed date (type 11); empty when unused
    DmiString* string = nullptr;       // an allowed string (types 7 and 8); null when unused
    std::uint32_t minimumLow = 0;
    std::uint32_t minimumHigh = 0;
    std::uint32_t maximumLow = 0xFFFFFFFFu;
    std::uint32_t maximumHigh = 0xFFFFFFFFu;
    std::uint32_t step = 1;
    DteValueRange* next = nullptr;
};

// One entry of an attribute's enumeration.
struct DteEnumEntry {
    std::uint32_t value = 0;
    DmiString* name = nullptr;
};

// Access words: read-only, read-write and write-only in the low bits; a BIF may add the
// unsupported bit and 0x10.
inline constexpr std::uint32_t kDteAccessMask = 0x03;
inline constexpr std::uint32_t kDteAccessReadOnly = 1;
inline constexpr std::uint32_t kDteAccessReadWrite = 2;
inline constexpr std::uint32_t kDteAccessWriteOnly = 3;
inline constexpr std::uint32_t kDteAccessUnsupported = 0x04;

struct DteAttributeRecord {
    std::uint32_t id = 0;
    DmiString* name = nullptr;
    DmiString* description = nullptr;
    DmiString* pragma = nullptr;
    DmiString* valuePath = nullptr;    // the BIF's text in the value's place (instrumented values)
    std::uint32_t instrumented = 0;    // the BIF's instrumentation flag, as last set by a cell
    std::uint32_t type = 0;            // DMI data type 1-11
    std::uint32_t access = 0;          // see the access words above
    std::uint32_t maxSize = 0;         // a DisplayString's declared size plus one
    std::uint32_t enumCount = 0;
    std::uint32_t rangeCount = 0;
    std::uint32_t storage = 0;         // 0 common, 1 specific
    std::uint32_t timeout = 60;
    std::uint32_t persistence = 3;     // 2 for a value the BIF holds
    DteCommandFlags flags;
    DteValueRange* ranges = nullptr;
    DteEnumEntry* enumeration = nullptr;  // enumCount entries
    DteHandle rowValues = 0;           // row number (from 1) -> DmiDataUnion owned by the list
};

// Operations for databases only (any other handle is left alone), used when the internal
// database takes its component ids from the Service Provider.
// Each cell whose record has a non-zero id gets that id as its key.
void DteDbKeyByComponentId(DteHandle database);
// Each record whose installed flag is 0 gets id 0.
void DteDbClearUninstalledIds(DteHandle database);
// Records with id 0, in list order, get the largest id + 1, + 2, ...
void DteDbNumberMissingIds(DteHandle database);
