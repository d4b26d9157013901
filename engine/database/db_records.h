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

// Operations for databases only (any other handle is left alone), used when the internal
// database takes its component ids from the Service Provider.
// Each cell whose record has a non-zero id gets that id as its key.
void DteDbKeyByComponentId(DteHandle database);
// Each record whose installed flag is 0 gets id 0.
void DteDbClearUninstalledIds(DteHandle database);
// Records with id 0, in list order, get the largest id + 1, + 2, ...
void DteDbNumberMissingIds(DteHandle database);
