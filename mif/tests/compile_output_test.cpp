// Whole compiles checked at the output: a BIF large enough to be written in several pieces,
// description texts that belong to one run only, and table cells of every value form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bench/bif_bench_mif.h"
#include "bif_test_support.h"
#include "compile_test_fixture.h"
#include "bif_writer.h"
#include "mif/mif.h"
#include "model.h"
#include "model_hooks.h"
#include "token_file.h"

namespace {

class CompileOutput : public CompileTest {
protected:
    // Returns MifCompileFile's result unchanged: the tests below expect 0 for a written BIF and 2
    // for a table with a repeated key.
    int compile(const std::string& name, const std::string& text) { return compileText(name, text); }
};

// The BIF of the model as built in memory, every text read from the token file.
std::vector<std::uint8_t>& builtInMemory() {
    // The writeBif hook receives only a path, so this static carries the bytes from the hook to
    // the test body. Each build replaces the whole vector.
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

std::optional<std::string> textFromTokenFile(std::uint32_t position) {
    const MifCountedString* text = MifTextAtPosition(position);
    // A null result becomes an empty optional, which keeps a text that could not be had apart from
    // one of length zero. A found text is returned as a string of its own.
    if (text == nullptr) return std::nullopt;
    return *text;
}

int buildThenWrite(const std::string& path) {
    // The build happens inside the hook so that it sees the same model and token file as the real
    // writer called next. That writer's result is passed on, so a failed write still fails the
    // compile.
    builtInMemory() = MifBuildBif(MifCurrentModel(), &textFromTokenFile);
    return MifWriteBifHook(path);
}

TEST_F(CompileOutput, BifWrittenInPiecesEqualsTheOneBuiltInMemory) {
    const MifModelHooks saved = MifGetModelHooks();
    MifModelHooks hooks = saved;
    hooks.writeBif = &buildThenWrite;
    MifSetModelHooks(hooks);
    const int result = compile("big", MifBenchGenerateMif(1536u << 10));
    // The hooks go back before the first ASSERT, because a failing ASSERT leaves the test at once
    // and would let the replaced hook reach later tests.
    MifSetModelHooks(saved);
    ASSERT_EQ(result, 0);

    const std::vector<std::uint8_t> written = readFileBytes(bif("big"));
    // Guards the test itself: should the generated source ever yield 2097152 bytes or fewer, the
    // comparison would no longer cover a BIF written in several pieces.
    EXPECT_GT(written.size(), 2u << 20);  // more than one piece of the writer
    ASSERT_EQ(written.size(), builtInMemory().size());
    EXPECT_TRUE(written == builtInMemory());
    WalkedBif walked;
    EXPECT_EQ(walkBifFile(bif("big"), walked), BifStatus::Ok);
}

// A BIF of 1.4 MB is written in two pieces, with space reserved ahead of the second: none of it
// stays past the file's end.
TEST_F(CompileOutput, LargeBifLeavesNoSpaceBeyondItsEnd) {
    ASSERT_EQ(compile("large", MifBenchGenerateMif(1u << 20)), 0);
    struct stat info {};
    ASSERT_EQ(::stat(bif("large").c_str(), &info), 0);
    EXPECT_GT(info.st_size, 1 << 20);
    EXPECT_LE(static_cast<std::uint64_t>(info.st_blocks) * 512u, static_cast<std::uint64_t>(info.st_size) + 64u * 1024u);
}

// One component with texts of one length at the same places in every run.
std::string describedComponent(const std::string& word) {
    return "Start Component\nName = \"T\"\nDescription = \"component " + word +
           "\"\nPragma = \"pragma " + word +
           "\"\nStart Group\nName = \"Id\"\nClass = \"DMTF|ComponentID|001\"\nId = 1\n"
           "Description = \"group " + word +
           "\"\nStart Attribute\nId = 1\nName = \"A\"\nDescription = \"attribute " + word +
           "\"\nType = Integer\nValue = 1\nEnd Attribute\nEnd Group\nEnd Component\n";
}

TEST_F(CompileOutput, DescriptionTextsBelongToTheirOwnRun) {
    // Both words have five letters, so every text of the second run sits at the same token file
    // position as in the first. A text remembered by position from the earlier run would show up
    // here as "first" where "other" is expected.
    for (const std::string word : {"first", "other"}) {
        ASSERT_EQ(compile("texts", describedComponent(word)), 0);
        WalkedBif walked;
        ASSERT_EQ(walkBifFile(bif("texts"), walked), BifStatus::Ok);
        EXPECT_EQ(walked.description, "component " + word);
        EXPECT_EQ(walked.pragma, "pragma " + word);
        ASSERT_EQ(walked.groups.size(), 1u);
        EXPECT_EQ(walked.groups[0].description, "group " + word);
        ASSERT_EQ(walked.groups[0].attributes.size(), 1u);
        EXPECT_EQ(walked.groups[0].attributes[0].description, "attribute " + word);
    }
}

// Ends inside an open table, so each test appends its rows and the closing lines. The template is
// keyed by the date and the label together and gives every attribute a default, which a row takes
// by leaving a cell blank.
const std::string kCellsHead =
    "Start Component\nName = \"T\"\n"
    "Start Group\nName = \"Id\"\nClass = \"DMTF|ComponentID|001\"\nId = 1\n"
    "Start Attribute\nId = 1\nName = \"A\"\nType = Integer\nValue = 1\nEnd Attribute\nEnd Group\n"
    "Start Group\nName = \"Tmpl\"\nClass = \"V|Cells|1\"\nKey = 1, 2\n"
    "Start Attribute\nId = 1\nName = \"When\"\nType = Date\n"
    "Value = \"20000101000000.000000+000\"\nEnd Attribute\n"
    "Start Attribute\nId = 2\nName = \"Label\"\nType = String(16)\nValue = \"dflt\"\nEnd Attribute\n"
    "Start Attribute\nId = 3\nName = \"Big\"\nType = Counter64\nValue = 7\nEnd Attribute\n"
    "Start Attribute\nId = 4\nName = \"Small\"\nType = Integer\nValue = -1\nEnd Attribute\n"
    "End Group\nStart Table\nName = \"Cells\"\nClass = \"V|Cells|1\"\nId = 3\n";

std::string dateOf(const BifValue& v) {
    // The text form of a date is 25 characters: 14 digits, a point, 6 digits, a sign and 3 digits.
    // The array is longer, so the rest is left out.
    return std::string(v.date.bytes.begin(), v.date.bytes.begin() + 25);
}

TEST_F(CompileOutput, TableCellsKeepEveryValueFormAndKeyTheRowsByThem) {
    // All four keys differ although their parts repeat: rows one and two share "a" but not the
    // date, rows one and four share the date but not the label. The third row leaves its date
    // blank, and the template's date makes it differ from the fourth.
    ASSERT_EQ(compile("cells", kCellsHead +
                                   "{\"19991231235959.000000+060\", \"a\", 0x1122334455, -2}\n"
                                   "{\"\", \"a\", , 9}\n"
                                   "{, \"b\", 1, 2}\n"
                                   "{\"19991231235959.000000+060\", \"b\", 3, 4}\n"
                                   "End Table\nEnd Component\n"),
              0);
    WalkedBif walked;
    ASSERT_EQ(walkBifFile(bif("cells"), walked), BifStatus::Ok);
    // The component ID group and the table; the template does not appear as a group of its own.
    ASSERT_EQ(walked.groups.size(), 2u);
    const WalkedGroup& table = walked.groups[1];
    ASSERT_EQ(table.rowValues.size(), 4u);
    const auto& first = table.rowValues[0];
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(dateOf(first[0]), "19991231235959.000000+060");
    EXPECT_EQ(first[1].text, "a");
    // This value needs more than 32 bits, so a counter cut to 32 would read 0x22334455. The next
    // cell holds -2 as its unsigned 32-bit pattern.
    EXPECT_EQ(first[2].integer64, 0x1122334455u);
    EXPECT_EQ(first[3].integer, 0xFFFFFFFEu);
    // A date given empty; the counter's default is no cell.
    const auto& defaulted = table.rowValues[1];
    // With the counter left out, the cells close up: index 2 now holds attribute 4, not attribute
    // 3. Cell positions match attribute positions only in rows where nothing is missing.
    ASSERT_EQ(defaulted.size(), 3u);
    EXPECT_EQ(dateOf(defaulted[0]), kMifZeroDate);
    EXPECT_EQ(defaulted[1].text, "a");
    EXPECT_EQ(defaulted[2].integer, 9u);
    const auto& copied = table.rowValues[2];  // the key's default copies the template's date
    ASSERT_EQ(copied.size(), 4u);
    EXPECT_EQ(dateOf(copied[0]), "20000101000000.000000+000");
    EXPECT_EQ(copied[0].date.bytes[27], 0u);
    EXPECT_EQ(copied[1].text, "b");
    EXPECT_EQ(copied[2].integer64, 1u);
    EXPECT_EQ(dateOf(table.rowValues[3][0]), "19991231235959.000000+060");
    EXPECT_EQ(table.rowValues[3][1].text, "b");

    // The same date and text once more: the key is not unique.
    EXPECT_EQ(compile("again", kCellsHead +
                                   "{\"19991231235959.000000+060\", \"a\", 1, 2}\n"
                                   "{, \"a\", 1, 2}\n"
                                   "{\"19991231235959.000000+060\", \"a\", 3, 4}\n"
                                   "End Table\nEnd Component\n"),
              2);
    const std::vector<std::uint8_t> listing = readFileBytes(dir.file("again.err"));
    // The first and third rows share date and label, while the second takes the template's date
    // and clashes with neither. The blank before the code and the parenthesis after it keep the
    // search from matching digits elsewhere in a line.
    EXPECT_NE(std::string(listing.begin(), listing.end()).find(" 3695 ("), std::string::npos);
}

}  // namespace
