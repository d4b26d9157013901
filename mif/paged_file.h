// Paged files: buffered streams read and written in fixed-size pages through one page cache
// shared by every open paged file. Bytes are addressed by a MifPagePosition.
//
// Not re-entrant: the cache, the current header and the stream table are module state used by
// one compile at a time (the compile driver holds the compiler lock).
#pragma once

#include <cstdint>
#include <string>

// The page in the low 16 bits, the byte offset within the page in the high 16 bits.
// 0 (page 0, offset 0) means no position: page 0 begins with the header.
using MifPagePosition = uint32_t;

constexpr MifPagePosition MifMakePosition(uint32_t page, uint32_t offset)
{
    return (page & 0xFFFFu) | ((offset & 0xFFFFu) << 16);
}
constexpr uint16_t MifPositionPage(MifPagePosition position) { return static_cast<uint16_t>(position & 0xFFFFu); }
constexpr uint16_t MifPositionOffset(MifPagePosition position) { return static_cast<uint16_t>(position >> 16); }

// Results of the integer-valued operations.
inline constexpr int kMifPagedOk = 0;
inline constexpr int kMifPagedIoFailure = 2;
inline constexpr int kMifPagedNoFile = 4;
inline constexpr int kMifPagedOutOfMemory = 7;

inline constexpr uint32_t kMifHeaderSize = 90;
inline constexpr uint32_t kMifTitleSize = 76;
// The smallest page size: a 28-byte token record, or a 508-character text with its NUL, must fit.
inline constexpr uint32_t kMifMinPageSize = 509;
inline constexpr uint16_t kMifDefaultPageSize = 512;
inline constexpr uint16_t kMifDefaultCacheSlots = 100;
inline constexpr uint32_t kMifMaxStreams = 4;

// Page-pointer flags: readers pass kMifPageRead, writers kMifPageDirty.
inline constexpr int kMifPageRead = 1;
inline constexpr int kMifPageDirty = 2;

// Open modes.
inline constexpr int kMifOpenReadOnly = 1;
inline constexpr int kMifOpenReadWrite = 0;

// An open paged file; owned by the layer, released by MifClosePagedFile.
struct MifPagedFile;

// The page size and slot count in force, and whether the cache is allocated.
uint32_t MifPageSize();
uint16_t MifPageCacheSlots();
bool MifPageCacheAllocated();

// Layer-internal forms of the public set-up calls (no lock taken; see mif/mif.h).
uint16_t MifPagedSetPageSize(uint16_t size);
uint16_t MifPagedSetCacheSlots(uint16_t count);
int MifPagedAllocCache();
void MifPagedFreeCache();

// Creates path ("w+b"). With signature 0 the file is plain; otherwise a 90-byte header with the
// signature, the title, the page size, the creation time and end position page 1 offset 0 is
// written into page 0. None (nullptr) on failure; also when four files are open already.
MifPagedFile* MifCreatePagedFile(const std::string& path, uint16_t signature, const std::string& title);

// Opens path (kMifOpenReadOnly "rb", else "r+b"). Files shorter than 90 bytes, a signature that
// differs (when signature is not 0) or a header page size that does not match the cache (or cannot
// be a page size) are refused with nullptr; also when four files are open already.
MifPagedFile* MifOpenPagedFile(const std::string& path, int mode, uint16_t signature);

// Opens a text read-only as a plain paged file, whatever its length: a text shorter than a
// header (an empty one too) opens and reads as far as it goes. None on failure, as above.
MifPagedFile* MifOpenPagedText(const std::string& path);

// Writes back and releases the file's pages, closes it: 0, 2 or 4 (null file).
int MifClosePagedFile(MifPagedFile* file);

// Writes back and releases the file's pages, then sets its length: 0, 2 or 4.
int MifTruncatePagedFile(MifPagedFile* file, uint32_t size);

// Deletes a file: 0 or 2.
int MifRemoveFile(const std::string& path);

// A pointer to the byte at position inside its cached page, valid until the next cache
// operation; nullptr on failure (also for an offset at or past the page size). Only the bytes up
// to the end of that page may be touched. flags kMifPageDirty marks the page dirty.
uint8_t* MifPagePointer(MifPagedFile* file, MifPagePosition position, int flags);

// The position of n bytes at the end position that do not cross a page; advances the end
// position. 0 on failure, or when n exceeds the page size.
MifPagePosition MifAllocInPage(MifPagedFile* file, uint16_t n);

// MifAllocInPage in its common case only: the file's header is the current one and the n bytes
// fit in the end page with at least one byte to spare. 0, with nothing changed, in every other
// case. Bytes taken here in one piece lie where successive MifAllocInPage calls for their parts
// would have put them. Defined below: the token writer calls it once for every token.
inline MifPagePosition MifAllocInEndPage(MifPagedFile* file, uint16_t n);

// Header fields. Getters give 0 / "" on failure; setters 0 or 2.
MifPagePosition MifGetEndPosition(MifPagedFile* file);
int MifSetEndPosition(MifPagedFile* file, MifPagePosition position);
uint16_t MifGetSignature(MifPagedFile* file);
std::string MifGetTitle(MifPagedFile* file);
uint32_t MifGetHeaderPageSize(MifPagedFile* file);
uint32_t MifGetCreationTime(MifPagedFile* file);

// The position of the file's current length, for files without a header.
MifPagePosition MifEndFromFileLength(MifPagedFile* file);

// The file's current length in bytes (0 when unknown).
uint64_t MifPagedFileLength(MifPagedFile* file);

// Test views of the cache: how many slots are in use, and how many pages were written back
// since the cache was allocated.
uint16_t MifPageCacheSlotsInUse();
uint64_t MifPageWriteCount();

// Grows whenever the bytes of a cache slot may be replaced: a page pointer stays valid as long as
// the epoch is unchanged (readers that keep a pointer across calls check it).
namespace mif_paged_detail {
extern uint64_t gEpoch;
extern uint64_t gFrontStamp;

// The one in-memory copy of one file's header (module state of the layer, here so that
// MifAllocInEndPage is inlined).
struct CurrentHeader {
    MifPagedFile* file = nullptr;
    uint16_t signature = 0;
    char title[kMifTitleSize] = {};
    uint32_t pageSizeField = 0;
    uint32_t created = 0;
    // Read and written whole: each allocation reads it right after the one before wrote it, and
    // reading it whole right after writing one half alone would wait for that write.
    MifPagePosition end = 0;
    // The end position changed since the copy was last written into page 0. It is written there
    // before page 0 leaves the cache, before the file's pages are written back, and before
    // another file's header becomes the current one, so the file's bytes come out the same.
    bool pending = false;
};
extern CurrentHeader gHeader;
// The page size in force.
extern uint32_t gPageSize;
}  // namespace mif_paged_detail

inline MifPagePosition MifAllocInEndPage(MifPagedFile* file, uint16_t n)
{
    mif_paged_detail::CurrentHeader& h = mif_paged_detail::gHeader;
    const MifPagePosition end = h.end;
    const uint32_t offset = MifPositionOffset(end);
    if (h.file != file || end == 0 || offset + static_cast<uint32_t>(n) >= mif_paged_detail::gPageSize) {
        return 0;
    }
    h.end = MifMakePosition(MifPositionPage(end), offset + n);
    h.pending = true;
    return end;
}
inline uint64_t MifPageCacheEpoch() { return mif_paged_detail::gEpoch; }

// Grows whenever another slot, or none, becomes the most recently used one, and whenever slots are
// written back and detached. Right after MifPagePointer returns a page, that page is the most
// recently used one; while the stamp is unchanged it still is, so a pointer into it is still
// valid and a further MifPagePointer for it would change nothing in the cache (for a page taken
// with kMifPageDirty it is still marked dirty).
inline uint64_t MifPageCacheFrontStamp() { return mif_paged_detail::gFrontStamp; }

// Test hook: the page read from disk after `reads` more successful ones fails (-1: never).
void MifFailPageReadAfter(int reads);
