// Paged files: the shared page cache with its least-recently-used eviction, the file header,
// opening, closing, truncating, and the page positions of a file's bytes.
#include "paged_file.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "file_reserve.h"
#include "le_fields.h"

// Grows whenever the bytes of a cache slot may be replaced.
uint64_t mif_paged_detail::gEpoch = 1;
// Grows whenever the most recently used slot changes or slots are detached.
uint64_t mif_paged_detail::gFrontStamp = 1;
// The current header and the page size in force.
mif_paged_detail::CurrentHeader mif_paged_detail::gHeader;
uint32_t mif_paged_detail::gPageSize = kMifDefaultPageSize;

struct MifPagedFile {
    std::FILE* stream = nullptr;
    int tableIndex = -1;  // entry of the stream table
};

namespace {

struct Slot {
    MifPagedFile* owner = nullptr;
    uint16_t page = 0;
    bool dirty = false;
    uint8_t* bytes = nullptr;  // page size bytes and one spare byte
};

// Pages are read and written with pread/pwrite on the stream's descriptor (the stream itself is
// never used for buffered reads or writes), so no seek is needed between them.
struct StreamEntry {
    bool used = false;
    std::FILE* stream = nullptr;
    // The file's length as far as this layer knows it: its length when opened, grown by every
    // write. A page that starts at or past it reads as zero bytes without asking the disk.
    uint64_t length = 0;
    // Space reserved ahead of the writes of a file this layer created, none for the others.
    std::optional<MifFileReserve> reserve;
};

// Reserves space ahead of a write that ends at end, for a file this layer created.
void reserveAhead(StreamEntry& e, uint64_t end)
{
    if (e.reserve) {
        e.reserve->ahead(fileno(e.stream), e.length, end);
    }
}

// Gives back what was reserved past the file's end.
void releaseReserve(StreamEntry& e)
{
    if (e.reserve && e.stream != nullptr) {
        e.reserve->release(fileno(e.stream));
    }
}

struct PagedState {
    uint16_t slotCount = kMifDefaultCacheSlots;
    bool allocated = false;
    std::vector<uint8_t> block;
    std::vector<Slot> slots;
    std::vector<uint16_t> lru;  // slot indices, most recently used first
    Slot* front = nullptr;      // the slot at the head of the LRU order, once one is in use
    uint16_t inUse = 0;
    uint64_t writes = 0;
    int readsBeforeFailure = -1;
    StreamEntry table[kMifMaxStreams];
    std::vector<std::unique_ptr<MifPagedFile>> files;
};

constinit PagedState gState;

uint64_t& epoch() { return mif_paged_detail::gEpoch; }
void frontChanged() { ++mif_paged_detail::gFrontStamp; }

inline PagedState& state() { return gState; }

using mif_paged_detail::CurrentHeader;
inline CurrentHeader& header() { return mif_paged_detail::gHeader; }
inline uint32_t& pageSize() { return mif_paged_detail::gPageSize; }


bool validPageSize(uint32_t size) { return size >= kMifMinPageSize && size <= 0xFFFFu; }

// ---- stream table --------------------------------------------------------------------------

int freeTableEntry()
{
    for (uint32_t i = 0; i < kMifMaxStreams; ++i) {
        if (!state().table[i].used) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

StreamEntry* entryOf(MifPagedFile* file)
{
    if (file == nullptr || file->tableIndex < 0) {
        return nullptr;
    }
    return &state().table[file->tableIndex];
}

uint64_t lengthOnDisk(std::FILE* stream)
{
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || info.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

// Reads up to size bytes at position; the count read, or -1 on a stream error.
long readAt(MifPagedFile* file, uint64_t position, uint8_t* bytes, uint32_t size)
{
    StreamEntry* e = entryOf(file);
    if (e == nullptr) {
        return -1;
    }
    const int fd = fileno(e->stream);
    uint32_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes + got, size - got, static_cast<off_t>(position + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<uint32_t>(n);
    }
    return static_cast<long>(got);
}

bool writeAt(MifPagedFile* file, uint64_t position, const uint8_t* bytes, uint32_t size)
{
    StreamEntry* e = entryOf(file);
    if (e == nullptr) {
        return false;
    }
    const int fd = fileno(e->stream);
    reserveAhead(*e, position + size);
    uint32_t put = 0;
    while (put < size) {
        const ssize_t n = ::pwrite(fd, bytes + put, size - put, static_cast<off_t>(position + put));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        put += static_cast<uint32_t>(n);
    }
    e->length = std::max<uint64_t>(e->length, position + size);
    return true;
}

// Whether the bytes at position lie at or past the end of the file (they read as zero bytes).
bool pastEnd(MifPagedFile* file, uint64_t position)
{
    const StreamEntry* e = entryOf(file);
    return e != nullptr && position >= e->length;
}

// ---- cache ---------------------------------------------------------------------------------

bool readPage(MifPagedFile* file, uint16_t page, uint8_t* bytes)
{
    int& countdown = state().readsBeforeFailure;
    if (countdown == 0) {
        countdown = -1;
        return false;
    }
    if (countdown > 0) {
        --countdown;
    }
    const uint32_t size = pageSize();
    const uint64_t at = static_cast<uint64_t>(page) * size;
    if (pastEnd(file, at)) {
        std::memset(bytes, 0, size);
        return true;
    }
    const long got = readAt(file, at, bytes, size);
    if (got < 0) {
        return false;
    }
    // Past the end of the file a page reads as zero bytes.
    std::memset(bytes + got, 0, size - static_cast<uint32_t>(got));
    return true;
}

bool writePage(Slot& slot)
{
    const uint32_t size = pageSize();
    if (!writeAt(slot.owner, static_cast<uint64_t>(slot.page) * size, slot.bytes, size)) {
        return false;
    }
    ++state().writes;
    return true;
}

// The most pages one write-back takes along in one system call.
constexpr std::size_t kWriteRunPages = 16;

// The dirty slots of the victim's file that hold the pages right after the victim's, in page
// order, as many as follow on without a gap (at most kWriteRunPages - 1).
std::size_t followingDirtyPages(const Slot& victim, Slot* (&run)[kWriteRunPages])
{
    PagedState& s = state();
    Slot* byDistance[kWriteRunPages] = {};
    for (std::size_t i = 0; i < s.inUse; ++i) {
        Slot& slot = s.slots[s.lru[i]];
        const std::size_t distance = static_cast<std::size_t>(slot.page) - victim.page;
        if (slot.owner == victim.owner && slot.dirty && slot.page > victim.page && distance < kWriteRunPages) {
            byDistance[distance] = &slot;
        }
    }
    std::size_t n = 0;
    while (n + 1 < kWriteRunPages && byDistance[n + 1] != nullptr) {
        run[n] = byDistance[n + 1];
        ++n;
    }
    return n;
}

// Writes back the victim's dirty page, and with it in the same system call the dirty pages of
// its file that follow it in the cache (a file being appended to leaves a run of them): they
// stay cached, clean, with the same bytes, and the file comes out the same as with one write
// each. The victim's write-back fails only when its own page was not written.
bool writeVictim(Slot& victim)
{
    Slot* run[kWriteRunPages] = {};
    const std::size_t following = followingDirtyPages(victim, run);
    if (following == 0) {
        return writePage(victim);
    }
    StreamEntry* e = entryOf(victim.owner);
    if (e == nullptr) {
        return false;
    }
    const uint32_t size = pageSize();
    iovec parts[kWriteRunPages];
    parts[0] = iovec{victim.bytes, size};
    for (std::size_t i = 0; i < following; ++i) {
        parts[i + 1] = iovec{run[i]->bytes, size};
    }
    const uint64_t at = static_cast<uint64_t>(victim.page) * size;
    reserveAhead(*e, at + static_cast<uint64_t>(following + 1) * size);
    ssize_t n = 0;
    do {
        n = ::pwritev(fileno(e->stream), parts, static_cast<int>(following + 1), static_cast<off_t>(at));
    } while (n < 0 && errno == EINTR);
    const std::size_t whole = n > 0 ? static_cast<std::size_t>(n) / size : 0;
    if (whole == 0) {
        return writePage(victim);  // nothing, or not even the victim's page, was written
    }
    e->length = std::max<uint64_t>(e->length, at + static_cast<uint64_t>(whole) * size);
    state().writes += whole;
    // Pages written whole are clean now; a page written in part stays dirty and is written
    // again when it leaves.
    for (std::size_t i = 0; i + 1 < whole; ++i) {
        run[i]->dirty = false;
    }
    return true;
}

void encodeHeader(uint8_t* p)
{
    CurrentHeader& h = header();
    putU16(p, h.signature);
    std::memcpy(p + 2, h.title, kMifTitleSize);
    h.pageSizeField = pageSize();
    putU32(p + 78, h.pageSizeField);
    putU32(p + 82, h.created);
    putU16(p + 86, MifPositionPage(h.end));
    putU16(p + 88, MifPositionOffset(h.end));
    h.pending = false;
}

void moveToFront(std::size_t lruIndex)
{
    uint16_t* lru = state().lru.data();
    const uint16_t slot = lru[lruIndex];
    for (std::size_t i = lruIndex; i > 0; --i) {
        lru[i] = lru[i - 1];
    }
    lru[0] = slot;
    state().front = &state().slots[slot];
    frontChanged();
}

Slot* findPage(MifPagedFile* file, uint16_t page)
{
    PagedState& s = state();
    for (std::size_t i = 0; i < s.inUse; ++i) {
        Slot& slot = s.slots[s.lru[i]];
        if (slot.owner == file && slot.page == page) {
            if (i != 0) {
                moveToFront(i);
            }
            return &slot;
        }
    }
    uint16_t chosen = 0;
    ++epoch();
    if (s.inUse < s.slotCount) {
        chosen = s.inUse;
        s.lru[s.inUse] = chosen;
        ++s.inUse;
        moveToFront(s.inUse - 1u);
    } else {
        chosen = s.lru[s.inUse - 1u];
        Slot& victim = s.slots[chosen];
        if (victim.owner != nullptr && victim.owner == header().file && victim.page == 0 && header().pending) {
            encodeHeader(victim.bytes);
            victim.dirty = true;
        }
        if (victim.dirty && victim.owner != nullptr && !writeVictim(victim)) {
            return nullptr;
        }
        moveToFront(s.inUse - 1u);
    }
    Slot& slot = s.slots[chosen];
    slot.owner = file;
    slot.page = page;
    slot.dirty = false;
    if (!readPage(file, page, slot.bytes)) {
        slot.owner = nullptr;
        return nullptr;
    }
    return &slot;
}

bool flushHeader();

// Writes back the file's dirty pages and detaches its slots; false when a write fails.
bool writeBackFile(MifPagedFile* file)
{
    PagedState& s = state();
    if (!s.allocated) {
        return true;
    }
    if (header().file == file && header().pending && !flushHeader()) {
        return false;
    }
    frontChanged();
    for (std::size_t i = 0; i < s.inUse; ++i) {
        Slot& slot = s.slots[s.lru[i]];
        if (slot.owner != file) {
            continue;
        }
        if (slot.dirty && !writePage(slot)) {
            return false;
        }
        slot.dirty = false;
        slot.owner = nullptr;
    }
    return true;
}

void detachFile(MifPagedFile* file)
{
    PagedState& s = state();
    frontChanged();
    for (Slot& slot : s.slots) {
        if (slot.owner == file) {
            slot.owner = nullptr;
            slot.dirty = false;
        }
    }
}

// ---- files ---------------------------------------------------------------------------------

// Removes the file from the table and the file list and closes its stream; false when the close
// fails.
bool releaseFile(MifPagedFile* file)
{
    PagedState& s = state();
    detachFile(file);
    if (header().file == file) {
        header() = CurrentHeader{};
    }
    if (file->tableIndex >= 0) {
        releaseReserve(s.table[file->tableIndex]);
        s.table[file->tableIndex] = StreamEntry{};
    }
    const bool closed = std::fclose(file->stream) == 0;
    file->stream = nullptr;
    auto it = std::find_if(s.files.begin(), s.files.end(),
                           [file](const std::unique_ptr<MifPagedFile>& f) { return f.get() == file; });
    if (it != s.files.end()) {
        s.files.erase(it);
    }
    return closed;
}

MifPagedFile* enterFile(std::FILE* stream)
{
    PagedState& s = state();
    const int index = freeTableEntry();
    if (index < 0) {
        std::fclose(stream);
        return nullptr;
    }
    try {
        auto file = std::make_unique<MifPagedFile>();
        file->stream = stream;
        file->tableIndex = index;
        s.table[index] = StreamEntry{true, stream, lengthOnDisk(stream)};
        s.files.push_back(std::move(file));
        return s.files.back().get();
    } catch (const std::bad_alloc&) {
        s.table[index] = StreamEntry{};
        std::fclose(stream);
        return nullptr;
    }
}

bool isOpen(MifPagedFile* file)
{
    if (file == nullptr) {
        return false;
    }
    for (const auto& f : state().files) {
        if (f.get() == file) {
            return true;
        }
    }
    return false;
}

void parseHeader(MifPagedFile* file, const uint8_t* p)
{
    CurrentHeader& h = header();
    h.file = file;
    h.signature = getU16(p);
    std::memcpy(h.title, p + 2, kMifTitleSize);
    h.title[kMifTitleSize - 1] = '\0';
    h.pageSizeField = getU32(p + 78);
    h.created = getU32(p + 82);
    h.end = MifMakePosition(getU16(p + 86), getU16(p + 88));
}

bool loadHeader(MifPagedFile* file)
{
    if (file == nullptr) {
        return false;
    }
    if (header().file == file) {
        return true;
    }
    if (header().pending && !flushHeader()) {
        return false;
    }
    const uint8_t* page0 = MifPagePointer(file, 0, kMifPageRead);
    if (page0 == nullptr) {
        return false;
    }
    parseHeader(file, page0);
    return true;
}

// Writes the whole header copy into page 0 of the cached page.
bool storeHeader()
{
    CurrentHeader& h = header();
    uint8_t* p = MifPagePointer(h.file, 0, kMifPageDirty);
    if (p == nullptr) {
        return false;
    }
    encodeHeader(p);
    return true;
}

bool flushHeader() { return storeHeader(); }

}  // namespace

uint32_t MifPageSize() { return pageSize(); }
uint16_t MifPageCacheSlots() { return state().slotCount; }
bool MifPageCacheAllocated() { return state().allocated; }
uint16_t MifPageCacheSlotsInUse() { return state().inUse; }
uint64_t MifPageWriteCount() { return state().writes; }
void MifFailPageReadAfter(int reads) { state().readsBeforeFailure = reads; }

uint16_t MifPagedSetPageSize(uint16_t size)
{
    if (validPageSize(size) && !state().allocated) {
        pageSize() = size;
    }
    return static_cast<uint16_t>(pageSize());
}

uint16_t MifPagedSetCacheSlots(uint16_t count)
{
    if (count > 0 && !state().allocated) {
        state().slotCount = count;
    }
    return state().slotCount;
}

int MifPagedAllocCache()
{
    PagedState& s = state();
    if (s.allocated) {
        return kMifPagedOk;
    }
    try {
        const std::size_t stride = pageSize() + 1u;
        s.block.assign(static_cast<std::size_t>(s.slotCount) * stride, 0);
        s.slots.assign(s.slotCount, Slot{});
        s.lru.assign(s.slotCount, 0);
        for (uint16_t i = 0; i < s.slotCount; ++i) {
            s.slots[i].bytes = s.block.data() + static_cast<std::size_t>(i) * stride;
            s.lru[i] = i;
        }
    } catch (const std::bad_alloc&) {
        MifPagedFreeCache();
        return kMifPagedOutOfMemory;
    }
    s.inUse = 0;
    s.front = nullptr;
    frontChanged();
    s.writes = 0;
    s.allocated = true;
    return kMifPagedOk;
}

void MifPagedFreeCache()
{
    PagedState& s = state();
    std::vector<uint8_t>().swap(s.block);
    std::vector<Slot>().swap(s.slots);
    std::vector<uint16_t>().swap(s.lru);
    s.inUse = 0;
    s.front = nullptr;
    frontChanged();
    s.allocated = false;
    ++epoch();
    // The header copy may refer to a page that is gone; it is loaded again on next use.
    header() = CurrentHeader{};
}

MifPagedFile* MifCreatePagedFile(const std::string& path, uint16_t signature, const std::string& title)
{
    if (freeTableEntry() < 0) {
        return nullptr;
    }
    std::FILE* stream = std::fopen(path.c_str(), "w+b");
    if (stream == nullptr) {
        return nullptr;
    }
    MifPagedFile* file = enterFile(stream);
    if (file == nullptr) {
        return nullptr;
    }
    entryOf(file)->reserve.emplace();
    if (!state().allocated && MifPagedAllocCache() != kMifPagedOk) {
        releaseFile(file);
        return nullptr;
    }
    if (signature == 0) {
        return file;
    }
    CurrentHeader& h = header();
    if (h.pending && !flushHeader()) {
        releaseFile(file);
        return nullptr;
    }
    h = CurrentHeader{};
    h.file = file;
    h.signature = signature;
    std::memset(h.title, 0, sizeof h.title);
    std::memcpy(h.title, title.data(), std::min<std::size_t>(title.size(), kMifTitleSize - 1));
    h.created = static_cast<uint32_t>(std::time(nullptr));
    h.end = MifMakePosition(1, 0);
    if (!storeHeader()) {
        releaseFile(file);
        return nullptr;
    }
    return file;
}

namespace {

// Opens a paged file; a file shorter than its header is refused unless anyLength is set.
MifPagedFile* openPaged(const std::string& path, int mode, uint16_t signature, bool anyLength)
{
    if (freeTableEntry() < 0) {
        return nullptr;
    }
    std::FILE* stream = std::fopen(path.c_str(), mode == kMifOpenReadOnly ? "rb" : "r+b");
    if (stream == nullptr) {
        return nullptr;
    }
    MifPagedFile* file = enterFile(stream);
    if (file == nullptr) {
        return nullptr;
    }
    uint8_t head[kMifHeaderSize] = {};
    const long got = readAt(file, 0, head, kMifHeaderSize);
    bool ok = got == static_cast<long>(kMifHeaderSize) || (anyLength && got >= 0);
    if (ok && signature != 0 && getU16(head) != signature) {
        ok = false;
    }
    const uint32_t sizeField = getU32(head + 78);
    if (ok && signature != 0 && sizeField != 0) {
        if (state().allocated) {
            ok = sizeField == pageSize();
        } else if (validPageSize(sizeField)) {
            pageSize() = sizeField;
        } else {
            ok = false;  // a size the layer cannot address pages with
        }
    }
    if (ok && !state().allocated) {
        ok = MifPagedAllocCache() == kMifPagedOk;
    }
    // The header of another file that is still to be written into its page 0 goes there first.
    if (ok && header().pending) {
        ok = flushHeader();
    }
    if (!ok) {
        releaseFile(file);
        return nullptr;
    }
    parseHeader(file, head);
    return file;
}

}  // namespace

MifPagedFile* MifOpenPagedFile(const std::string& path, int mode, uint16_t signature)
{
    return openPaged(path, mode, signature, false);
}

MifPagedFile* MifOpenPagedText(const std::string& path)
{
    return openPaged(path, kMifOpenReadOnly, 0, true);
}

int MifClosePagedFile(MifPagedFile* file)
{
    if (!isOpen(file)) {
        return kMifPagedNoFile;
    }
    const bool written = writeBackFile(file);
    const bool closed = releaseFile(file);
    return written && closed ? kMifPagedOk : kMifPagedIoFailure;
}

int MifTruncatePagedFile(MifPagedFile* file, uint32_t size)
{
    if (!isOpen(file)) {
        return kMifPagedNoFile;
    }
    if (!writeBackFile(file)) {
        return kMifPagedIoFailure;
    }
    StreamEntry* e = entryOf(file);
    if (e == nullptr) {
        return kMifPagedIoFailure;
    }
    const bool cut = ftruncate(fileno(file->stream), static_cast<off_t>(size)) == 0;
    e->length = lengthOnDisk(file->stream);
    return cut ? kMifPagedOk : kMifPagedIoFailure;
}

int MifRemoveFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0 ? kMifPagedOk : kMifPagedIoFailure;
}

uint8_t* MifPagePointer(MifPagedFile* file, MifPagePosition position, int flags)
{
    PagedState& s = state();
    if (file == nullptr || !s.allocated || MifPositionOffset(position) >= pageSize()) {
        return nullptr;
    }
    const uint16_t page = MifPositionPage(position);
    // Fast path: the page most recently used.
    Slot* slot = s.front;
    if (slot == nullptr || slot->owner != file || slot->page != page) {
        slot = findPage(file, page);
        if (slot == nullptr) {
            return nullptr;
        }
    }
    if ((flags & kMifPageDirty) != 0) {
        slot->dirty = true;
    }
    return slot->bytes + MifPositionOffset(position);
}

MifPagePosition MifGetEndPosition(MifPagedFile* file)
{
    if (!loadHeader(file)) {
        return 0;
    }
    return header().end;
}

int MifSetEndPosition(MifPagedFile* file, MifPagePosition position)
{
    if (!loadHeader(file)) {
        return kMifPagedIoFailure;
    }
    CurrentHeader& h = header();
    h.end = position;
    h.pending = true;
    return kMifPagedOk;
}

uint16_t MifGetSignature(MifPagedFile* file) { return loadHeader(file) ? header().signature : 0; }
std::string MifGetTitle(MifPagedFile* file) { return loadHeader(file) ? std::string(header().title) : std::string(); }
uint32_t MifGetHeaderPageSize(MifPagedFile* file) { return loadHeader(file) ? header().pageSizeField : 0; }
uint32_t MifGetCreationTime(MifPagedFile* file) { return loadHeader(file) ? header().created : 0; }

namespace {

// MifAllocInPage for every case but the common one.
[[gnu::noinline]] MifPagePosition allocInPageSlowly(MifPagedFile* file, uint16_t n)
{
    const uint32_t size = pageSize();
    if (n > size || (header().file != file && !loadHeader(file))) {
        return 0;
    }
    CurrentHeader& h = header();
    if (h.end == 0) {
        return 0;
    }
    uint32_t page = MifPositionPage(h.end);
    uint32_t offset = MifPositionOffset(h.end);
    if (offset + static_cast<uint32_t>(n) > size) {
        if (page == 0xFFFFu) {
            return 0;  // no page after the last one a file can hold
        }
        ++page;
        offset = 0;
        h.end = MifMakePosition(page, offset);
        h.pending = true;
    }
    const MifPagePosition result = MifMakePosition(page, offset);
    offset += static_cast<uint32_t>(n);
    while (offset >= size) {
        ++page;
        offset -= size;
    }
    if (page > 0xFFFFu) {
        return 0;
    }
    h.end = MifMakePosition(page, offset);
    h.pending = true;
    return result;
}

}  // namespace

MifPagePosition MifAllocInPage(MifPagedFile* file, uint16_t n)
{
    const MifPagePosition inPage = MifAllocInEndPage(file, n);
    return inPage != 0 ? inPage : allocInPageSlowly(file, n);
}

uint64_t MifPagedFileLength(MifPagedFile* file)
{
    if (!isOpen(file)) {
        return 0;
    }
    return lengthOnDisk(file->stream);
}

MifPagePosition MifEndFromFileLength(MifPagedFile* file)
{
    const uint64_t length = MifPagedFileLength(file);
    const uint32_t size = pageSize();
    return MifMakePosition(static_cast<uint32_t>(length / size), static_cast<uint32_t>(length % size));
}
