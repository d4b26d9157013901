// The compile driver: which files remain after each outcome, the listing, older outputs, output
// and token file faults, backslash separators, compiles from two threads, the engine's cache.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "front_fixture.h"
#include "mif/mif.h"
#include "paged_file.h"

namespace {

const std::string kCleanMif =
    "// A small component written for the compile driver tests\n"
    "Start Component\n"
    "  Name = \"Driver Test Component\"\n"
    "  Description = \"Front half fixture\"\n"
    "End Component\n";

// Stands in for the BIF writer: one short file, refused where the name is taken by a folder.
int fakeWriteBif(const std::string& path)
{
    // On POSIX std::remove also deletes an empty folder, so the folder test puts a file inside to
    // make both this call and fopen fail.
    std::remove(path.c_str());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 1;
    }
    std::fputs("BIF", f);
    return std::fclose(f) == 0 ? 0 : 1;
}

class CompileDriverTest : public FrontTest {
protected:
    void SetUp() override
    {
        // The base SetUp clears the hooks and keeps the earlier ones for TearDown, so the writer
        // must be installed after it or it would be wiped.
        FrontTest::SetUp();
        MifSetModelHooks(MifModelHooks{nullptr, nullptr, &fakeWriteBif});
    }
    // The names of the files in the scratch folder, sorted.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.root())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    using Names = std::vector<std::string>;
};

// One row of the outcome table. An empty input means no source is written, a null or empty
// extension gives bif, and remaining must be in byte order, where B.MIF sorts before B.bif.
struct OutcomeCase {
    const char* name;
    std::string input;
    std::string text;
    const char* extension;
    int16_t result;
    std::vector<std::string> remaining;
};

TEST_F(CompileDriverTest, OutcomeTableSaysWhichFilesRemain)
{
    const std::string warning = "\"" + std::string(520, 'w') + "\"\n" + kCleanMif;
    const OutcomeCase cases[] = {
        {"clean text", "A.mif", kCleanMif, nullptr, 0, {"A.bif", "A.mif"}},
        {"upper-case extension", "B.MIF", kCleanMif, "", 0, {"B.MIF", "B.bif"}},
        {"warnings only", "W.mif", warning, nullptr, 0, {"W.bif", "W.err", "W.mif"}},
        {"scanner error", "E.mif", kCleanMif + "\x01\n", nullptr, 2, {"E.err", "E.mif"}},
        {"parser error", "P.mif", "Component\n" + kCleanMif, nullptr, 2, {"P.err", "P.mif"}},
        {"fatal", "F.mif", kCleanMif + "\"open", nullptr, 2, {"F.err", "F.mif"}},
        {"not a MIF name", "A.txt", kCleanMif, nullptr, 1, {"A.txt"}},
        {"shorter than a page header", "S.mif", "Start Component End Component", nullptr, 0, {"S.bif", "S.mif"}},
        {"empty text", "N.mif", "", nullptr, 2, {"N.err", "N.mif"}},
        {"missing input", "", "", nullptr, 1, {}},
        {"expectation file", "X.EXP", kCleanMif, "BXP", 0, {"X.BXP", "X.EXP"}},
        {"four letters", "Y.EXP", kCleanMif, "BXPQ", 0, {"Y.BXP", "Y.EXP"}},
        {"leading point", "Z.EXP", kCleanMif, ".BXP", 0, {"Z.BXP", "Z.EXP"}},
        {"engine extension", "Q.mif", kCleanMif, "BEQ", 0, {"Q.BEQ", "Q.mif"}},
        {"input is the token file", "T.tok", kCleanMif, "BXP", 1, {"T.tok"}},
        {"input is the listing", "L.ERR", kCleanMif, "BXP", 1, {"L.ERR"}},
        {"input is the output", "O.BXP", kCleanMif, "bxp", 1, {"O.BXP"}},
        {"output is the token file", "K.mif", kCleanMif, "tok", 1, {"K.mif"}},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir scratch;
        if (!c.input.empty()) {
            scratch.write(c.input, c.text);
        }
        const std::string path = scratch.path(c.input.empty() ? "missing.mif" : c.input);
        EXPECT_EQ(MifCompileFile(path.c_str(), c.extension), c.result);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.root())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.remaining);
        if (!c.input.empty()) {
            EXPECT_EQ(scratch.read(c.input), c.text);  // the source is never touched
        }
    }
}

TEST_F(CompileDriverTest, ListingHoldsTheRunsMessages)
{
    dir.write("W.mif", "\"" + std::string(520, 'w') + "\"\n" + kCleanMif);
    ASSERT_EQ(MifCompileFile(dir.path("W.mif").c_str(), nullptr), 0);
    EXPECT_EQ(dir.read("W.err"), "WARNING:2420 (1, 510)   Source - Illegal size\r\n");

    dir.write("E.mif", kCleanMif + "\x01\n");
    ASSERT_EQ(MifCompileFile(dir.path("E.mif").c_str(), nullptr), 2);
    EXPECT_EQ(dir.read("E.err"), "ERROR:  3401 (6, 1)     Source - Illegal character\r\n");
}

TEST_F(CompileDriverTest, ErrorsLeaveAnOlderOutputAlone)
{
    dir.write("A.mif", kCleanMif + "Start");
    dir.write("A.bif", "older");
    // The fixture's writer would replace the old bytes with its own, so finding them afterwards
    // shows that it did not run once the text had an error.
    EXPECT_EQ(MifCompileFile(dir.path("A.mif").c_str(), nullptr), 2);
    EXPECT_EQ(dir.read("A.bif"), "older");
}

TEST_F(CompileDriverTest, OutputNameTakenByAFolderFailsAndKeepsTheTokenFile)
{
    dir.write("A.mif", kCleanMif);
    ASSERT_EQ(mkdir(dir.path("A.bif").c_str(), 0700), 0);
    dir.write("A.bif/inside", "kept");
    EXPECT_EQ(MifCompileFile(dir.path("A.mif").c_str(), nullptr), 1);
    EXPECT_EQ(dir.read("A.bif/inside"), "kept");
    // The token file stays when the output fails, whereas the successful rows of the outcome table
    // leave none. No message was reported, so there is no listing either.
    EXPECT_EQ(files(), (Names{"A.bif", "A.mif", "A.tok"}));
}

TEST_F(CompileDriverTest, WithoutAWriterNothingIsReportedWritten)
{
    MifSetModelHooks(MifModelHooks{});
    dir.write("A.mif", kCleanMif);
    EXPECT_EQ(MifCompileFile(dir.path("A.mif").c_str(), nullptr), 1);
    EXPECT_EQ(files(), (Names{"A.mif", "A.tok"}));
}

TEST_F(CompileDriverTest, TokenFileThatCannotBeReopenedIsAnIoFailure)
{
    dir.write("A.mif", kCleanMif);
    // Reads: the source page, token pages 0 and 1 while writing; the fourth is the reopen.
    MifFailPageReadAfter(3);
    // Three reads succeed and the fourth fails. TearDown switches the fault off again with -1, so
    // later tests read normally.
    EXPECT_EQ(MifCompileFile(dir.path("A.mif").c_str(), nullptr), 1);
    EXPECT_EQ(files(), (Names{"A.mif", "A.tok"}));
}

TEST_F(CompileDriverTest, BackslashSeparatorsWork)
{
    std::filesystem::create_directory(dir.path("sub"));
    dir.write("sub/C.mif", kCleanMif);
    const std::string path = dir.root() + "\\sub\\C.mif";
    EXPECT_EQ(MifCompileFile(path.c_str(), nullptr), 0);
    EXPECT_TRUE(dir.exists("sub/C.bif"));
}

TEST_F(CompileDriverTest, CompilesFromTwoThreadsRunOneAfterTheOther)
{
    constexpr int kRuns = 8;
    for (int i = 0; i < kRuns; ++i) {
        dir.write("T" + std::to_string(i) + ".mif", kCleanMif);
    }
    int16_t results[kRuns] = {};
    auto worker = [&](int first) {
        for (int i = first; i < kRuns; i += 2) {
            // Even and odd numbers are split between the threads, so each writes its own elements
            // of results, and the main thread reads them only after both joins.
            results[i] = MifCompileFile(dir.path("T" + std::to_string(i) + ".mif").c_str(), nullptr);
        }
    };
    std::thread a(worker, 0);
    std::thread b(worker, 1);
    a.join();
    b.join();
    for (int i = 0; i < kRuns; ++i) {
        EXPECT_EQ(results[i], 0) << i;
        EXPECT_TRUE(dir.exists("T" + std::to_string(i) + ".bif"));
    }
}

TEST_F(CompileDriverTest, EngineCacheShape)
{
    MifFreePageCache();
    EXPECT_EQ(MifSetPageSize(16384), 16384);
    EXPECT_EQ(MifSetPageCacheSlots(3), 3);
    ASSERT_EQ(MifAllocPageCache(), 0);
    // Two pages of 16384 hold 32768 bytes, so this source of a little over 40000 needs three, as
    // many as the cache has slots.
    const std::string big = kCleanMif + "// " + std::string(40000, 'c') + "\n";
    dir.write("A.mif", big);
    EXPECT_EQ(MifCompileFile(dir.path("A.mif").c_str(), nullptr), 0);
    EXPECT_EQ(files(), (Names{"A.bif", "A.mif"}));
    MifFreePageCache();
}

}  // namespace
