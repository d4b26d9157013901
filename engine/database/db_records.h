// The records of an engine database (a handle of type 0xA001 holds component records keyed by
// component id).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dmi/dmitypes.h"
#include "engine/dte_command_flags.h"
#include "engine/dte_types.h"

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
// unsupported bit and 0x10. Compare access words only through DteAccessKind (0x11 is read-only).
inline constexpr std::uint32_t kDteAccessMask = 0x03;
inline constexpr std::uint32_t kDteAccessReadOnly = 1;
inline constexpr std::uint32_t kDteAccessReadWrite = 2;
inline constexpr std::uint32_t kDteAccessWriteOnly = 3;
inline constexpr std::uint32_t kDteAccessUnsupported = 0x04;
inline constexpr std::uint32_t kDteAccessUnknown = 0x10;
constexpr std::uint32_t DteAccessKind(std::uint32_t access) { return access & kDteAccessMask; }

struct DteAttributeRecord {
    std::uint32_t id = 0;
    DmiString* name = nullptr;
    DmiString* description = nullptr;
    DmiString* pragma = nullptr;
    DmiString* valuePath = nullptr;    // the BIF's text in the value's place (instrumented values)
    std::uint32_t instrumented = 0;    // the BIF's instrumentation flag, as last set by a cell
    std::uint32_t type = 0;            // DMI data type 1-11
    std::uint32_t access = 0;          // see the access words above
    std::uint32_t maxSize = 0;         // the declared size; a DisplayString's plus one
    std::uint32_t enumCount = 0;
    std::uint32_t rangeCount = 0;
    std::uint32_t storage = 0;         // 0 common, 1 specific
    std::uint32_t timeout = 60;
    std::uint32_t persistence = 3;     // 2 for a value the BIF holds
    DteCommandFlags flags;
    DteValueRange* ranges = nullptr;
    DteEnumEntry* enumeration = nullptr;  // enumCount entries
    DteHandle rowValues = 0;           // row number (from 1) -> DmiDataUnion owned by the list (a
                                       // browse cache attribute gets it with its first value)
};

// The fact words (indexes into DteCommandFlags::words).
namespace dte_fact {
inline constexpr int kGroupHasKey = 0;
inline constexpr int kGroupHasKeys = 1;
inline constexpr int kReadOnly = 2;
inline constexpr int kReadWrite = 3;
inline constexpr int kWriteOnly = 4;
inline constexpr int kInteger = 5;
inline constexpr int kInteger64 = 6;
inline constexpr int kGauge = 7;
inline constexpr int kCounter = 8;
inline constexpr int kCounter64 = 9;
inline constexpr int kDisplayString = 10;
inline constexpr int kOctetString = 11;
inline constexpr int kDate = 12;
inline constexpr int kValueInDatabase = 13;
inline constexpr int kComponentDescription = 16;
inline constexpr int kComponentPragma = 17;
inline constexpr int kGroupDescription = 18;
inline constexpr int kGroupPragma = 19;
inline constexpr int kAttributeDescription = 20;
inline constexpr int kAttributePragma = 21;
inline constexpr int kComponentFollows = 22;
inline constexpr int kGroupFollows = 23;
inline constexpr int kAttributeFollows = 24;
inline constexpr int kGroupHasRows = 25;
}  // namespace dte_fact

// Inheritance upward: each parent word still 2 (not established) takes the child's word.
void DteInheritCommandFlags(DteCommandFlags& parent, const DteCommandFlags& child);

// Frees every component record of a database and destroys its handle (the caller holds the
// database's write guard, or no other thread can reach it).
void DteFreeDatabaseRecords(DteHandle database);

// Making and freeing records. New records are zeroed as their fields say, all fact words 2; an
// attribute record gets its row-value list (0xA009) at once. Each returns null when no memory.
DteComponentRecord* DteNewComponentRecord();
DteGroupRecord* DteNewGroupRecord();
DteAttributeRecord* DteNewAttributeRecord();
// Tables of n entries, cleared; null when no memory (or n 0).
DtePathEntry* DteNewPathTable(std::uint32_t n);
DteEnumEntry* DteNewEnumTable(std::uint32_t n);
// Free what a record owns (its strings, tables, lists and the records in them), not the record;
// whoever takes a record out of its list frees it then with DteDeleteComponentRecord and its
// siblings, which do both.
void DteFreeComponentRecord(DteComponentRecord* record);
void DteFreeGroupRecord(DteGroupRecord* record);
void DteFreeAttributeRecord(DteAttributeRecord* record);
void DteDeleteComponentRecord(DteComponentRecord* record);
void DteDeleteGroupRecord(DteGroupRecord* record);
void DteDeleteAttributeRecord(DteAttributeRecord* record);
// A range on the engine's tracked allocations, with its defaults; null when no memory.
DteValueRange* DteNewValueRange();
// Frees a chain of ranges with their strings.
void DteFreeValueRanges(DteValueRange* first);

// A DmiString of the bytes with a NUL appended (size = length + 1), as records built from a BIF
// hold them; null when no memory.
DmiString* DteDbStringOf(const void* bytes, std::size_t length);

// Stores a value into *target: a new cleared union is made when *target is null, a target of
// another type is cleared first, then the type and the value are copied (strings and dates
// deeply; an unknown type copies only the type). False when memory failed (the target then holds
// a cleared union of the source's type, or stays null).
bool DteStoreDataUnion(DmiDataUnion** target, const DmiDataUnion& source);

// Operations for databases only (any other handle is left alone), used when the internal
// database takes its component ids from the Service Provider.
// Each cell whose record has a non-zero id gets that id as its key.
void DteDbKeyByComponentId(DteHandle database);
// Each record whose installed flag is 0 gets id 0.
void DteDbClearUninstalledIds(DteHandle database);
// Records with id 0, in list order, get the largest id + 1, + 2, ...
void DteDbNumberMissingIds(DteHandle database);
