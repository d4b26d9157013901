// Paged files: cache set-up, the header, appends within a page, eviction and write-back of
// dirty pages, large files, the checks of an open, the open-file limit, truncation and offsets.
#include <sys/stat.h>

#include <cstring>

#include "front_fixture.h"
#include "paged_file.h"

namespace {

class PagedFileTest : public FrontTest {};

// Builds header bytes by hand, low byte first, so a test can give page sizes that the create call
// would not write: signature at 0, title at 2, page size at 78, end position at 86. The zero fill
// ends the title.
std::string header(uint16_t signature, uint32_t pageSize)
{
    std::string h(kMifHeaderSize, '\0');
    h[0] = static_cast<char>(signature & 0xFF);
    h[1] = static_cast<char>(signature >> 8);
    std::memcpy(&h[2], "Hand made", 9);
    for (int i = 0; i < 4; ++i) {
        h[78 + i] = static_cast<char>((pageSize >> (8 * i)) & 0xFF);
    }
    h[86] = 1;  // end page 1
    return h;
}

TEST_F(PagedFileTest, SetUpCallsKeepSizesThatCannotHoldRecordsOrTexts)
{
    EXPECT_EQ(MifPagedSetPageSize(100), 512);
    // 508 is refused and 509 taken, which fixes the lower bound. Each set call returns the size in
    // force afterwards, so a refused value shows as the old one.
    EXPECT_EQ(MifPagedSetPageSize(508), 512);
    EXPECT_EQ(MifPagedSetPageSize(0), 512);
    EXPECT_EQ(MifPagedSetPageSize(509), 509);
    EXPECT_EQ(MifPagedSetPageSize(16384), 16384);
    EXPECT_EQ(MifPagedSetCacheSlots(0), 100);
    EXPECT_EQ(MifPagedSetCacheSlots(3), 3);
    ASSERT_EQ(MifPagedAllocCache(), 0);
    // Allocating twice is harmless and also gives 0.
    EXPECT_EQ(MifPagedAllocCache(), 0);
    EXPECT_EQ(MifPagedSetPageSize(512), 16384);  // not while allocated
    EXPECT_EQ(MifPagedSetCacheSlots(5), 3);
    MifPagedFreeCache();
    EXPECT_EQ(MifPagedSetPageSize(512), 512);
}

TEST_F(PagedFileTest, HeaderIsWrittenFieldByField)
{
    MifPagedFile* f = MifCreatePagedFile(dir.path("h.tok"), 26985, "Token Table v1.1");
    ASSERT_NE(f, nullptr);
    // Page 0 belongs to the header, so an empty file already ends at page 1, offset 0.
    EXPECT_EQ(MifGetEndPosition(f), MifMakePosition(1, 0));
    EXPECT_EQ(MifGetTitle(f), "Token Table v1.1");
    ASSERT_EQ(MifClosePagedFile(f), 0);
    const std::string bytes = dir.read("h.tok");
    ASSERT_EQ(bytes.size(), 512u);  // page 0, written whole
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 26985 & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 26985 >> 8);
    // 16 characters and their terminator. The length is passed because the constructor would
    // otherwise stop at the NUL.
    EXPECT_EQ(bytes.substr(2, 17), std::string("Token Table v1.1\0", 17));
    EXPECT_EQ(bytes.substr(19, 59), std::string(59, '\0'));
    // 512 is 0x200, so the low byte is 0 and the second byte is 2.
    EXPECT_EQ(bytes.substr(78, 4), std::string("\x00\x02\x00\x00", 4));  // 512
    EXPECT_EQ(bytes.substr(86, 4), std::string("\x01\x00\x00\x00", 4)); // page 1, offset 0
}

TEST_F(PagedFileTest, AppendingNeverCrossesAPage)
{
    MifPagedFile* f = MifCreatePagedFile(dir.path("a.tok"), 26985, "t");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(MifAllocInPage(f, 492), MifMakePosition(1, 0));
    // 20 bytes are left: 28 go to the next page.
    EXPECT_EQ(MifAllocInPage(f, 28), MifMakePosition(2, 0));
    // Exactly the bytes that remain: the end moves to the next page, offset 0.
    EXPECT_EQ(MifAllocInPage(f, 484), MifMakePosition(2, 28));
    EXPECT_EQ(MifGetEndPosition(f), MifMakePosition(3, 0));
    // Position 0 is the failure value. It cannot be mistaken for an allocation here, as page 0
    // holds the header.
    EXPECT_EQ(MifAllocInPage(f, 513), 0u);  // more than a page
    EXPECT_EQ(MifClosePagedFile(f), 0);
}

TEST_F(PagedFileTest, EndPositionsOfSeveralFilesReachTheirHeaders)
{
    useCache(512, 3);
    MifPagedFile* a = MifCreatePagedFile(dir.path("a.tok"), 26985, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(MifAllocInPage(a, 100), MifMakePosition(1, 0));
    MifPagedFile* b = MifCreatePagedFile(dir.path("b.tok"), 26985, "b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(MifAllocInPage(b, 200), MifMakePosition(1, 0));
    // Goes on at a's own end, 0 + 100, although b has allocated in between: each file keeps its
    // own end position.
    EXPECT_EQ(MifAllocInPage(a, 50), MifMakePosition(1, 100));
    // Pages of other files push both page 0s out of the cache.
    MifPagedFile* c = MifCreatePagedFile(dir.path("c.bin"), 0, "");
    ASSERT_NE(c, nullptr);
    // Four pages pass through three slots, so nothing of a or b can still be cached.
    for (uint32_t page = 0; page < 4; ++page) {
        ASSERT_NE(MifPagePointer(c, MifMakePosition(page, 0), kMifPageRead), nullptr);
    }
    EXPECT_EQ(MifAllocInPage(b, 20), MifMakePosition(1, 200));
    EXPECT_EQ(MifClosePagedFile(c), 0);
    EXPECT_EQ(MifClosePagedFile(a), 0);
    EXPECT_EQ(MifClosePagedFile(b), 0);
    // Page and offset are two bytes each, low byte first: 100 + 50 = 150 is 0x96. The end reached
    // the header although page 0 had left the cache before the close.
    EXPECT_EQ(dir.read("a.tok").substr(86, 4), std::string("\x01\x00\x96\x00", 4));  // (1, 150)
    EXPECT_EQ(dir.read("b.tok").substr(86, 4), std::string("\x01\x00\xdc\x00", 4));  // (1, 220)
    MifPagedFile* again = MifOpenPagedFile(dir.path("a.tok"), kMifOpenReadWrite, 26985);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(MifGetEndPosition(again), MifMakePosition(1, 150));
    EXPECT_EQ(MifGetTitle(again), "a");
    EXPECT_EQ(MifClosePagedFile(again), 0);
}

TEST_F(PagedFileTest, LeastRecentlyUsedSlotIsEvictedAndOnlyDirtyPagesWritten)
{
    useCache(512, 3);
    MifPagedFile* a = MifCreatePagedFile(dir.path("a.bin"), 0, "");
    MifPagedFile* b = MifCreatePagedFile(dir.path("b.bin"), 0, "");
    MifPagedFile* c = MifCreatePagedFile(dir.path("c.bin"), 0, "");
    ASSERT_TRUE(a && b && c);
    // Dirty is asked for together with the pointer, before the bytes change. The change then stays
    // in the cache until the slot is evicted or the file closed, which is why a.bin is still empty
    // below.
    uint8_t* pa = MifPagePointer(a, MifMakePosition(0, 0), kMifPageDirty);
    ASSERT_NE(pa, nullptr);
    std::memcpy(pa, "AAAA", 4);
    ASSERT_NE(MifPagePointer(b, MifMakePosition(0, 0), kMifPageRead), nullptr);
    // The three slots now hold page 0 of a, b and c, oldest first. Reading a page of an empty file
    // succeeds and does not make the file longer.
    ASSERT_NE(MifPagePointer(c, MifMakePosition(0, 0), kMifPageRead), nullptr);
    EXPECT_EQ(MifPageCacheSlotsInUse(), 3);
    EXPECT_EQ(MifPageWriteCount(), 0u);
    EXPECT_EQ(dir.read("a.bin").size(), 0u);

    // A fourth page evicts a's page 0, the least recently used, and writes it back.
    ASSERT_NE(MifPagePointer(a, MifMakePosition(1, 0), kMifPageRead), nullptr);
    EXPECT_EQ(MifPageWriteCount(), 1u);
    EXPECT_EQ(dir.read("a.bin").substr(0, 4), "AAAA");
    // The next eviction takes b's clean page: nothing is written.
    ASSERT_NE(MifPagePointer(a, MifMakePosition(2, 0), kMifPageRead), nullptr);
    EXPECT_EQ(MifPageWriteCount(), 1u);
    // c's page is still cached: touching it evicts nothing.
    uint8_t* pc = MifPagePointer(c, MifMakePosition(0, 0), kMifPageDirty);
    ASSERT_NE(pc, nullptr);
    pc[0] = 'C';
    EXPECT_EQ(MifPageCacheSlotsInUse(), 3);
    EXPECT_EQ(MifClosePagedFile(a), 0);
    EXPECT_EQ(MifClosePagedFile(b), 0);
    EXPECT_EQ(MifPageWriteCount(), 1u);  // a's later pages and b's page were clean
    EXPECT_EQ(MifClosePagedFile(c), 0);
    EXPECT_EQ(MifPageWriteCount(), 2u);
    EXPECT_EQ(dir.read("c.bin").substr(0, 1), "C");
    EXPECT_EQ(dir.read("b.bin").size(), 0u);
}

// A file being appended to leaves a run of dirty pages behind its oldest one: the eviction that
// writes that page back writes the run with it, and those pages stay cached, clean. Every page
// reaches the file once with its last bytes, also one written again after it was made clean.
TEST_F(PagedFileTest, EvictionWritesTheRunOfDirtyPagesThatFollows)
{
    useCache(512, 8);
    MifPagedFile* f = MifCreatePagedFile(dir.path("run.bin"), 0, "");
    ASSERT_NE(f, nullptr);
    std::string expected;
    auto fill = [&](uint16_t page, char c) {
        uint8_t* p = MifPagePointer(f, MifMakePosition(page, 0), kMifPageDirty);
        ASSERT_NE(p, nullptr);
        std::memset(p, c, 512);
        if (expected.size() < (page + 1u) * 512u) expected.resize((page + 1u) * 512u);
        std::memset(expected.data() + page * 512u, c, 512);
    };
    for (uint16_t page = 0; page < 8; ++page) fill(page, static_cast<char>('a' + page));
    EXPECT_EQ(MifPageWriteCount(), 0u);
    fill(8, 'i');  // evicts page 0, and pages 1 to 7 go with it
    EXPECT_EQ(MifPageWriteCount(), 8u);
    EXPECT_EQ(dir.read("run.bin"), expected.substr(0, 8 * 512));
    fill(3, 'X');  // still cached: dirty again
    for (uint16_t page = 9; page < 12; ++page) fill(page, static_cast<char>('a' + page));
    EXPECT_EQ(MifPageWriteCount(), 8u);  // pages 1, 2 and 4 left the cache clean
    // The close writes back the dirty pages 3 and 8 to 11.
    EXPECT_EQ(MifClosePagedFile(f), 0);
    EXPECT_EQ(MifPageWriteCount(), 13u);
    EXPECT_EQ(dir.read("run.bin"), expected);
}

// A large file is written with space reserved ahead of its writes; its length is always what the
// writes made it, and nothing reserved stays beyond its end once it is closed.
TEST_F(PagedFileTest, LargeFileKeepsItsLengthAndLeavesNoSpaceBeyondItsEnd)
{
    useCache(16384, 4);
    const std::string path = dir.path("large.bin");
    MifPagedFile* f = MifCreatePagedFile(path, 0, "");
    ASSERT_NE(f, nullptr);
    constexpr uint16_t kPages = 200;  // about 3 MB
    std::string expected(kPages * 16384u, '\0');
    for (uint16_t page = 0; page < kPages; ++page) {
        uint8_t* p = MifPagePointer(f, MifMakePosition(page, 0), kMifPageDirty);
        ASSERT_NE(p, nullptr);
        for (uint32_t i = 0; i < 16384; i += 512) p[i] = static_cast<uint8_t>(page + i / 512);
        for (uint32_t i = 0; i < 16384; i += 512) expected[page * 16384u + i] = static_cast<char>(page + i / 512);
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // Only pages written back count: at most the pages before the four still cached.
        EXPECT_LE(static_cast<uint64_t>(info.st_size), page * 16384ull) << page;
    }
    ASSERT_EQ(MifClosePagedFile(f), 0);
    EXPECT_EQ(dir.read("large.bin"), expected);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), expected.size());
    // Blocks for the bytes and a little of the file system's own, none reserved past the end.
    EXPECT_LE(static_cast<uint64_t>(info.st_blocks) * 512u, expected.size() + 64u * 1024u);
}

TEST_F(PagedFileTest, OpenChecksSignature)
{
    MifPagedFile* f = MifCreatePagedFile(dir.path("s.tok"), 26985, "t");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(MifClosePagedFile(f), 0);
    struct Case {
        uint16_t signature;
        bool opens;
    };
    // Signature 0 asks for no check, so it opens a file that carries one.
    for (const Case& c : {Case{26985, true}, Case{1234, false}, Case{0, true}}) {
        MifPagedFile* g = MifOpenPagedFile(dir.path("s.tok"), kMifOpenReadOnly, c.signature);
        EXPECT_EQ(g != nullptr, c.opens) << c.signature;
        if (g != nullptr) {
            EXPECT_EQ(MifClosePagedFile(g), 0);
        }
    }
}

TEST_F(PagedFileTest, HeaderPageSizeMustMatchOrBeAdopted)
{
    MifPagedFile* f = MifCreatePagedFile(dir.path("p.tok"), 26985, "t");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(MifClosePagedFile(f), 0);  // written with 512-byte pages

    useCache(16384, 3);
    ASSERT_EQ(MifPagedAllocCache(), 0);
    // An allocated cache has its page size fixed, so a 512-byte file cannot be opened through
    // 16384-byte pages.
    EXPECT_EQ(MifOpenPagedFile(dir.path("p.tok"), kMifOpenReadOnly, 26985), nullptr);

    MifPagedFreeCache();
    // With no cache allocated, the open takes the page size from the header and allocates the
    // cache with it.
    MifPagedFile* g = MifOpenPagedFile(dir.path("p.tok"), kMifOpenReadOnly, 26985);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(MifPageSize(), 512u);
    EXPECT_TRUE(MifPageCacheAllocated());
    EXPECT_EQ(MifClosePagedFile(g), 0);
}

TEST_F(PagedFileTest, HeaderPageSizesThatCannotBePagesAreRefused)
{
    // 65536 would be 0 if cut to 16 bits, and 0x12345678 would be 0x5678, a usable looking 22136.
    // Both must be judged on all 32 bits.
    for (uint32_t size : {65536u, 100u, 0x12345678u}) {
        // The added 600 bytes make the file longer than a 512-byte page, so its length cannot be
        // the reason for the refusal.
        dir.write("odd.tok", header(26985, size) + std::string(600, '\0'));
        MifPagedFreeCache();
        EXPECT_EQ(MifOpenPagedFile(dir.path("odd.tok"), kMifOpenReadOnly, 26985), nullptr) << size;
        EXPECT_EQ(MifPageSize(), 512u);
    }
}

TEST_F(PagedFileTest, FilesShorterThanAHeaderCannotBeOpened)
{
    // One byte less than a header. The length is checked even with signature 0, where no header is
    // expected.
    dir.write("short.mif", std::string(89, 'x'));
    EXPECT_EQ(MifOpenPagedFile(dir.path("short.mif"), kMifOpenReadOnly, 0), nullptr);
    dir.write("ninety.mif", std::string(90, 'x'));
    MifPagedFile* f = MifOpenPagedFile(dir.path("ninety.mif"), kMifOpenReadOnly, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(MifEndFromFileLength(f), MifMakePosition(0, 90));
    EXPECT_EQ(MifClosePagedFile(f), 0);
    EXPECT_EQ(MifOpenPagedFile(dir.path("missing.mif"), kMifOpenReadOnly, 0), nullptr);
}

TEST_F(PagedFileTest, ATextOfAnyLengthOpensAsText)
{
    dir.write("short.mif", std::string(89, 'x'));
    dir.write("empty.mif", "");
    MifPagedFile* f = MifOpenPagedText(dir.path("short.mif"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(MifEndFromFileLength(f), MifMakePosition(0, 89));
    const uint8_t* p = MifPagePointer(f, MifMakePosition(0, 88), kMifPageRead);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 'x');
    EXPECT_EQ(MifClosePagedFile(f), 0);
    f = MifOpenPagedText(dir.path("empty.mif"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(MifPagedFileLength(f), 0u);
    EXPECT_EQ(MifClosePagedFile(f), 0);
    EXPECT_EQ(MifOpenPagedText(dir.path("missing.mif")), nullptr);
}

TEST_F(PagedFileTest, AFifthOpenFileIsRefused)
{
    MifPagedFile* files[4] = {};
    for (int i = 0; i < 4; ++i) {
        files[i] = MifCreatePagedFile(dir.path("f" + std::to_string(i)), 0, "");
        ASSERT_NE(files[i], nullptr);
    }
    EXPECT_EQ(MifCreatePagedFile(dir.path("fifth"), 0, ""), nullptr);
    // The refusal comes before the file is made on disk. Closing any one file then frees a place
    // for another.
    EXPECT_FALSE(dir.exists("fifth"));
    EXPECT_EQ(MifClosePagedFile(files[3]), 0);
    MifPagedFile* fifth = MifCreatePagedFile(dir.path("fifth"), 26985, "t");
    ASSERT_NE(fifth, nullptr);
    EXPECT_EQ(MifClosePagedFile(fifth), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MifClosePagedFile(files[i]), 0);
    }
    EXPECT_EQ(MifClosePagedFile(nullptr), kMifPagedNoFile);
}

TEST_F(PagedFileTest, TruncateWritesBackThenCuts)
{
    MifPagedFile* f = MifCreatePagedFile(dir.path("t.bin"), 0, "");
    ASSERT_NE(f, nullptr);
    uint8_t* p = MifPagePointer(f, MifMakePosition(1, 10), kMifPageDirty);
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "xyz", 3);
    // The dirty bytes lie at 522 to 524 and the cut leaves bytes 0 to 523, so x and y stay and z
    // goes. The page must be written before the cut, and the close must not write it whole again.
    ASSERT_EQ(MifTruncatePagedFile(f, 512 + 12), 0);
    EXPECT_EQ(MifClosePagedFile(f), 0);
    const std::string bytes = dir.read("t.bin");
    ASSERT_EQ(bytes.size(), 524u);
    EXPECT_EQ(bytes.substr(522), "xy");
    EXPECT_EQ(MifPagePointer(nullptr, 0, kMifPageRead), nullptr);
}

TEST_F(PagedFileTest, OffsetsPastThePageAreRefused)
{
    MifPagedFile* f = MifCreatePagedFile(dir.path("o.bin"), 0, "");
    ASSERT_NE(f, nullptr);
    // Offsets run from 0 to 511. 512 is not read as the start of page 1.
    EXPECT_EQ(MifPagePointer(f, MifMakePosition(0, 512), kMifPageRead), nullptr);
    EXPECT_NE(MifPagePointer(f, MifMakePosition(0, 511), kMifPageRead), nullptr);
    EXPECT_EQ(MifClosePagedFile(f), 0);
}

}  // namespace
