// The MIF compiler's public entry points: compile a MIF text into a BIF, and set up the page
// cache that the compiler's file layer shares between its files.
//
// Every function here takes the compiler's one process-wide lock: the compiler keeps module state
// and is not re-entrant, so compiles from different threads run one after the other.
#pragma once

#include <cstdint>

// Results of MifCompileFile.
inline constexpr int16_t kMifCompileWritten = 0;     // the output file was written
inline constexpr int16_t kMifCompileFailed = 1;      // the run failed, or the output could not be written
inline constexpr int16_t kMifCompileTextErrors = 2;  // the text has errors (ERROR or FATAL messages)

// Compiles the MIF file at path. The token file (.tok), the message listing (.err) and the
// output file go beside it, named after its base name; the output's extension is the first three
// characters of extension (a leading '.' is dropped), or "bif" when extension is null or empty.
// Without an extension the input must end in ".MIF" (any case).
int16_t MifCompileFile(const char* path, const char* extension);

// Page size of every paged file (default 512). Changes only while the cache is not allocated and
// only to a size that holds a token record and a 508-character text; returns the size in force.
uint16_t MifSetPageSize(uint16_t size);

// Number of cache slots (default 100). Changes only while the cache is not allocated and for a
// count above 0; returns the count in force.
uint16_t MifSetPageCacheSlots(uint16_t count);

// Allocates the page cache: 0 (also when already allocated) or 7 (out of memory).
int MifAllocPageCache();

// Frees the page cache without writing anything back.
void MifFreePageCache();

// The DMI specification level the grammar applies: 10, 11 or 20 (20 at start). Other values
// change nothing. Returns the level in force. Kept across compiles.
uint16_t MifSetSpecLevel(uint16_t level);
uint16_t MifGetSpecLevel();

// Message codes of the listing: severity x 1000 + subject base + error number.
using MifMessageCode = uint16_t;

enum MifSeverity : uint16_t {
    kMifSeverityUnknown = 0,
    kMifSeverityInfo = 1,
    kMifSeverityWarning = 2,
    kMifSeverityError = 3,
    kMifSeverityFatal = 4,
};
