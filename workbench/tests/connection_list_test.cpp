// The connection list without windows: command ids and their renumbering, the size limit, the
// .CON file byte for byte, hostile .CON files, and the MIF files of a data directory.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "workbench/connection_engine.h"
#include "workbench/connection_file.h"
#include "workbench/connection_list.h"
#include "workbench/mif_folder.h"

namespace workbench {
namespace {

// An entry's command id is 36865 plus its index, so index 2 gives 36867. Removing "b" moves "c"
// from index 2 to 1 and its id from 36867 to 36866. An id remembered from before a removal may
// thus mean another entry or none.
TEST(ConnectionList, CommandIdsFollowTheIndexAndTheListStopsAt127) {
    ConnectionList list;
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(list.append({name}));
    EXPECT_EQ(list.find(2)->commandId, 36867u);
    const std::optional<ConnectionEntry> removed = list.removeAt(1);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->systemName, "b");
    ASSERT_EQ(list.count(), 2u);
    EXPECT_EQ(list.find(1)->systemName, "c");
    EXPECT_EQ(list.find(1)->commandId, 36866u);
    // An index past the end is an ordinary result: removeAt returns an empty optional and find
    // returns null.
    EXPECT_FALSE(list.removeAt(5));
    EXPECT_EQ(list.find(2), nullptr);

    while (!list.full()) ASSERT_TRUE(list.append({"x"}));
    EXPECT_EQ(list.count(), kMaxConnections);
    EXPECT_FALSE(list.append({"one too many"}));
    EXPECT_EQ(list.count(), 127u);
    // The last entry's ids stay inside their ranges.
    EXPECT_EQ(list.entries().back().commandId, 36991u);
    // The disconnected range starts at 36994, so the last index of a full list, 126, has the id
    // 37120.
    EXPECT_EQ(disconnectedConnectionIndex(36994 + 126), 126u);

    struct Case {
        unsigned id;
        std::optional<std::size_t> chosen, disconnected;
    };
    // The ids lie on and just outside the edges of the two ranges, and 36993 is the gap between
    // them. The chosen range ends at 36992, which gives index 127, although a full list ends at
    // 126. A returned index therefore doesn't prove that an entry exists.
    const Case cases[] = {
        {36864, std::nullopt, std::nullopt}, {36865, 0, std::nullopt},         {36992, 127, std::nullopt},
        {36993, std::nullopt, std::nullopt}, {36994, std::nullopt, 0},         {37120, std::nullopt, 126},
        {37121, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chosenConnectionIndex(c.id), c.chosen) << c.id;
        EXPECT_EQ(disconnectedConnectionIndex(c.id), c.disconnected) << c.id;
    }
}

TEST(ConnectionFile, TwoEntriesByteForByte) {
    const std::vector<ConnectionListRecord> records = {
        {"alpha", "local", "ncalrpc", 0, "/lab/mifs"},
        {"Beta.Example", "onc", "tcp", 3, ""},
    };
    // After the count line an entry is always five lines: target, RPC type, transport, creation
    // method and data directory. An empty directory still gets its own line, since nothing else
    // separates entries and a dropped line would shift all that follow.
    const std::string expected =
        "Count=2\r\n"
        "alpha\r\nlocal\r\nncalrpc\r\n0\r\n/lab/mifs\r\n"
        "Beta.Example\r\nonc\r\ntcp\r\n3\r\n\r\n";
    EXPECT_EQ(formatConnectionList(records), expected);
    EXPECT_EQ(formatConnectionList({}), "Count=0\r\n");

    // Reads the same text back, so writer and reader are held to one layout.
    const ConnectionListContents back = parseConnectionList(expected);
    EXPECT_EQ(back.fault, ConnectionFileFault::None);
    EXPECT_EQ(back.count, 2);
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[0].dataDirectory, "/lab/mifs");
    EXPECT_EQ(back.records[1].target, "Beta.Example");
    EXPECT_EQ(back.records[1].creationMethod, 3);
    EXPECT_EQ(back.records[1].dataDirectory, "");
}

// The count is what the first line claims, records is how many entries were begun, and
// completeRecords is how many had all five lines. With "Count=2", one whole entry and two more
// lines, these are 2, 2 and 1, and the fault is Truncated.
TEST(ConnectionFile, HostileFilesAreReadWithinTheirBytes) {
    const std::string one = "sys\r\nlocal\r\nncalrpc\r\n0\r\n/d\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        ConnectionFileFault fault;
        long long count;
        std::size_t records;
        std::size_t complete;
    };
    // The first line may have at most 39 characters: "Count=1" has 7, so 32 blanks pass and 33
    // don't. The word before the equals sign doesn't matter, but the sign itself is required.
    // Without digits the count is 0, which is no fault, and the lines after it are not read as
    // entries. A count too big for an int becomes INT_MAX, while the records still come only from
    // lines that are there.
    const Case cases[] = {
        {"empty file", "", ConnectionFileFault::NotAList, 0, 0, 0},
        {"count 0", "Count=0\r\n", ConnectionFileFault::None, 0, 0, 0},
        {"no digits", "Count=many\r\n" + one, ConnectionFileFault::None, 0, 0, 0},
        {"negative", "Count=-2\r\n" + one + one, ConnectionFileFault::NegativeCount, -2, 0, 0},
        {"blanks and sign", "Count=  +2\r\n" + one + one, ConnectionFileFault::None, 2, 2, 2},
        {"other word", "Systems=1\r\n" + one, ConnectionFileFault::None, 1, 1, 1},
        {"huge count", "Count=99999999999\r\n" + one, ConnectionFileFault::Truncated, INT_MAX, 1, 1},
        {"count above the lines", "Count=3\r\n" + one, ConnectionFileFault::Truncated, 3, 1, 1},
        {"ends inside an entry", "Count=2\r\n" + one + "second\r\nlocal\r\n", ConnectionFileFault::Truncated, 2, 2,
         1},
        {"count only", "Count=4\r\n", ConnectionFileFault::Truncated, 4, 0, 0},
        {"first line of 39", "Count=1" + std::string(32, ' ') + "\r\n" + one, ConnectionFileFault::None, 1, 1, 1},
        {"first line of 40", "Count=1" + std::string(33, ' ') + "\r\n" + one, ConnectionFileFault::NotAList, 0, 0, 0},
        {"no equals sign", "Count 1\r\n" + one, ConnectionFileFault::NotAList, 0, 0, 0},
        {"line feeds only", "Count=1\nsys\nlocal\nncalrpc\n0\n/d\n", ConnectionFileFault::None, 1, 1, 1},
        {"no line end at the end", "Count=1\r\nsys\r\nlocal\r\nncalrpc\r\n0\r\n/d", ConnectionFileFault::None, 1, 1,
         1},
        {"too large", "Count=1\r\n" + std::string(kMaxConnectionFileBytes, 'x'), ConnectionFileFault::TooLarge, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        const ConnectionListContents got = parseConnectionList(c.bytes);
        EXPECT_EQ(got.fault, c.fault) << c.name;
        EXPECT_EQ(got.count, c.count) << c.name;
        EXPECT_EQ(got.records.size(), c.records) << c.name;
        EXPECT_EQ(got.completeRecords, c.complete) << c.name;
    }
    // The missing lines of a short last entry read as empty texts.
    const ConnectionListContents shortLast = parseConnectionList("Count=2\r\n" + one + "second\r\nonc\r\n");
    // Fatal on purpose, because the lines below index into the records.
    ASSERT_EQ(shortLast.records.size(), 2u);
    EXPECT_EQ(shortLast.records[1].target, "second");
    EXPECT_EQ(shortLast.records[1].rpcType, "onc");
    EXPECT_EQ(shortLast.records[1].transport, "");
    EXPECT_EQ(shortLast.records[1].creationMethod, 0);
    EXPECT_EQ(shortLast.records[0].dataDirectory, "/d");
}

// Blanks and tabs are skipped, then one sign may follow, then digits up to the first other
// character. "\t12 3" gives 12, while "- 3" gives 0 because the sign must touch the digits. Values
// outside int are clamped, so 2147483648, one above the maximum, becomes INT_MAX.
TEST(ConnectionFile, DecimalReadingOfCountAndMethod) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {{"42", 42},   {"  -5", -5},         {"+7x", 7},          {"", 0},
                          {"abc", 0},   {"\t12 3", 12},       {"2147483648", INT_MAX}, {"-99999999999", INT_MIN},
                          {"- 3", 0},   {"007", 7}};
    for (const Case& c : cases) EXPECT_EQ(leadingDecimal(c.text), c.value) << c.text;
}

// Choice 0 leaves out id 1, choice 1 keeps the whole list, and choice 2 keeps only internal
// components that are also installed. Id 1 is dropped from choice 2 even though its flag is true,
// so the flag alone doesn't decide.
TEST(UninstallChoices, EachDatabaseChoiceOffersItsComponents) {
    // id 1 is the Service Provider's own component; "installed" marks an internal component that
    // the Service Provider has too.
    const std::vector<ComponentChoice> listed = {{1, "SP", true}, {2, "in both", true}, {3, "internal only", false}};
    const auto ids = [](const std::vector<ComponentChoice>& l) {
        std::vector<std::uint32_t> out;
        for (const ComponentChoice& c : l) out.push_back(c.id);
        return out;
    };
    EXPECT_EQ(ids(uninstallChoices(0, listed)), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(ids(uninstallChoices(1, listed)), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(ids(uninstallChoices(2, listed)), (std::vector<std::uint32_t>{2}));
}

// Gives each test a new, empty folder. If creating it fails, the fatal assertion in SetUp keeps
// the test body from running with an empty dir, where the paths would start at the root.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string and is copied to dir only afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "velt2-conn-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(TempFolder, ConnectionFileOnDisk) {
    const std::string path = dir + "/Lab.CON";
    ASSERT_TRUE(writeConnectionListFile(path, {{"alpha", "local", "ncalrpc", 0, ""}}));
    // Binary mode keeps the line ends as they are on disk, which the byte comparison depends on.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "Count=1\r\nalpha\r\nlocal\r\nncalrpc\r\n0\r\n\r\n");
    ConnectionListContents back;
    ASSERT_TRUE(readConnectionListFile(path, back));
    ASSERT_EQ(back.records.size(), 1u);
    EXPECT_FALSE(readConnectionListFile(dir + "/missing.con", back));
    // The writer reports failure when the parent folder is missing; it doesn't create it.
    EXPECT_FALSE(writeConnectionListFile(dir + "/no/such/folder.con", {}));
}

// The extension is matched without regard to case, but the names come back as spelled on disk.
// "x.mifx" and "mif" lack the exact extension, and folder.mif is left out because it is a
// directory.
TEST_F(TempFolder, MifFilesOfAFolderKeepTheirCaseAndAreSorted) {
    // Each temporary stream creates an empty file and closes it at the end of the statement, so
    // only the names matter.
    for (const char* name : {"b.MIF", "A.mif", "c.Mif", "notes.txt", "x.mifx", "mif"}) std::ofstream(dir + "/" + name);
    std::filesystem::create_directory(dir + "/folder.mif");
    EXPECT_EQ(mifFilesIn(dir), (std::vector<std::string>{dir + "/A.mif", dir + "/b.MIF", dir + "/c.Mif"}));
    // A missing folder gives an empty list instead of an exception.
    EXPECT_TRUE(mifFilesIn(dir + "/missing").empty());
    EXPECT_EQ(mifFilesIn(dir + "/")[0], dir + "/A.mif");  // one separator
}

}  // namespace
}  // namespace workbench
