// The BIF layout written from a model, byte for byte, and the readers over good and bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "bif_test_support.h"
#include "bif_writer.h"
#include "mif/mif.h"
#include "model.h"

namespace {

// Appends one attribute and fills in the defaults the tests share: read-only access, storage 0 and
// size 4, whatever the type. The returned reference lets a caller override single fields
// afterwards, as the layout test does with access, size and enumeration.
MifAttribute& addAttribute(MifModel& model, MifGroup& group, std::uint32_t id,
                           const std::string& name, std::uint32_t type, MifValue value) {
    MifAttribute& a = model.appendAttribute(group, id, name);
    a.access = kMifAccessReadOnly;
    a.storage = 0;
    a.type = type;
    a.size = 4;
    a.value = std::move(value);
    return a;
}

// One group of id 1 with one Integer attribute of value 7, no paths, no texts by position.
MifModel tinyModel() {
    MifModel model;
    model.component.name = "C";
    MifGroup& group = model.appendGroup("G", "DMTF|ComponentID|1", 1);
    addAttribute(model, group, 1, "N", kMifTypeInteger, std::uint32_t{7});
    return model;
}

// The same component as a MIF text.
const char kTinyMif[] =
    "// The smallest component: one group, one attribute.\n"
    "Start Component\nName = \"C\"\nStart Group\nName = \"G\"\nClass = \"DMTF|ComponentID|1\"\n"
    "Id = 1\nStart Attribute\nName = \"N\"\nId = 1\nType = Integer\nValue = 7\nEnd Attribute\n"
    "End Group\nEnd Component\n";

// Its BIF, laid out by hand.
std::vector<std::uint8_t> tinyGolden() {
    // Offsets are running sums, so a change in any text or record shifts everything after it. The
    // root takes 8 header bytes plus ten 4-byte words, which puts the name at 48; its 4-byte
    // length and one character end at 53.
    Bytes golden;
    // Root at 0: header, then name at 48, no description or pragma, no paths, one group at 53.
    golden.text("v1.0").u8(0).u8(4).u8(4).u8(4);
    golden.u32(0).u32(48).u32(0).u32(0).u32(0).u32(0).u32(1).u32(53).u32(0).u32(0);
    golden.str("C");  // 48..52
    // Group record at 53 (44 bytes): id 1, name 97, class 102, no texts, no keys,
    // one attribute at 124, no cells.
    golden.u32(1).u32(97).u32(102).u32(0).u32(0).u32(0).u32(0).u32(1).u32(124).u32(0).u32(0);
    golden.str("G");                   // 97..101
    golden.str("DMTF|ComponentID|1");  // 102..123
    // Attribute record at 124 (48 bytes): name 172, Read-only, Specific, Integer, size 4,
    // id 1, value at 177.
    golden.u32(172).u32(0).u32(0).u32(1).u32(0).u32(5).u32(0).u32(0).u32(4).u32(1).u32(0).u32(177);
    golden.str("N");  // 172..176
    // The value is the last item, four bytes at 177, which gives the total of 181 that the writer
    // test checks first.
    golden.u32(7);    // 177..180
    return golden.data;
}

TEST(BifWriter, TinyBifEqualsItsGoldenBytes) {
    std::vector<std::uint8_t> golden = tinyGolden();
    ASSERT_EQ(golden.size(), 181u);
    // The golden bytes are compared twice: here with the writer fed directly from a model, and
    // below with the full path from MIF text to a file on disk. A mismatch only in the second
    // points at parsing or storing rather than at the layout.
    EXPECT_EQ(MifBuildBif(tinyModel(), nullptr), golden);

    ASSERT_EQ(MifAllocPageCache(), 0);
    BifScratchDir dir;
    writeFileText(dir.file("tiny.mif"), kTinyMif);
    ASSERT_EQ(MifCompileFile(dir.file("tiny.mif").c_str(), nullptr), 0);
    EXPECT_EQ(readFileBytes(dir.file("tiny.bif")), golden);
    // A compile without complaints leaves no .err file beside the source.
    EXPECT_FALSE(std::filesystem::exists(dir.file("tiny.err")));
}

TEST(BifWriter, LayoutRulesOfGroupsAttributesEnumerationsAndCells) {
    MifModel model;
    model.component.name = "Comp";
    model.component.description = 11;
    MifPath& path = model.appendPath("P");
    // Slot 5 is filled before slot 0 on purpose. The file must list environments by slot, so id 1
    // comes back first although it was set last.
    path.environments[5] = {6, 1, std::string("x.dll")};
    // An environment without a path string is still written. It reads back with its direct flag
    // set instead of a file name.
    path.environments[0] = {1, 2, std::nullopt};
    MifEnum& shared = model.appendEnum(std::string("Colours"));
    shared.values = {{1, 0, "red"}, {-2, 0, "blue"}};

    MifGroup& g5 = model.appendGroup("Five", "A|B|5", 5);
    MifAttribute& a2 = addAttribute(model, g5, 2, "Two", kMifTypeInteger, std::uint32_t{1});
    // Both attributes point at the same enumeration object, so the writer can store its table once
    // and give both records the same offset.
    a2.enumeration = &shared;
    MifAttribute& a1 = addAttribute(model, g5, 1, "One", kMifTypeInteger, std::uint32_t{-2u});
    a1.enumeration = &shared;
    MifAttribute& unknown = addAttribute(model, g5, 3, "Unk", kMifTypeInteger, std::uint32_t{9});
    // The unknown bit is combined with read-only and reads back as 0x11. For such an attribute the
    // value offset is written as 0, so the 9 given above never reaches the file.
    unknown.access = kMifAccessReadOnly | kMifAccessUnknown;
    MifAttribute& text = addAttribute(model, g5, 4, "Txt", kMifTypeDisplayString, std::string("abc"));
    // The declared size, 7, differs from the text's three characters. This shows that the length
    // word comes from the text and not from the size.
    text.size = 7;

    // The group starts as a template with id 0 and gets its real id from setGroupId below, once
    // its attributes are in place. It is added after group 5 so that ascending order in the file
    // cannot come from insertion order.
    MifGroup& templ = model.appendGroup("Tmpl", "A|T|1", 0);
    templ.keys = {1};
    addAttribute(model, templ, 1, "K", kMifTypeInteger, std::uint32_t{0});
    addAttribute(model, templ, 2, "V", kMifTypeCounter64, std::uint64_t{0});
    model.setGroupId(templ, 2);
    templ.templ = &templ;
    MifTable& table = model.appendTable(2);
    // Cells form one flat list, row after row, each naming its attribute id. With two attributes
    // per row, the four cells make two rows: 10 with the large counter, then 11 with 1.
    table.cells = {{1, 0, std::uint32_t{10}}, {2, 0, std::uint64_t{0x1122334455667788ull}},
                   {1, 0, std::uint32_t{11}}, {2, 0, std::uint64_t{1}}};
    model.appendGroup("Unused", "A|U|1", 0);  // a template no table used is not written

    BifScratchDir dir;
    std::string file = dir.file("layout.bif");
    // The callback turns a text position into its text. Only position 11, the component's
    // description, resolves here; any other position yields nothing.
    writeFileBytes(file, MifBuildBif(model, [](std::uint32_t p) -> std::optional<std::string> {
                       return p == 11 ? std::optional<std::string>("About") : std::nullopt;
                   }));
    WalkedBif bif;
    ASSERT_EQ(walkBifFile(file, bif), BifStatus::Ok);
    EXPECT_EQ(bif.name, "Comp");
    EXPECT_EQ(bif.description, "About");
    EXPECT_EQ(bif.root.pragma, 0u);
    ASSERT_EQ(bif.paths.size(), 1u);
    ASSERT_EQ(bif.paths[0].environments.size(), 2u);  // slot order: Dos, then Win32
    EXPECT_EQ(bif.paths[0].environments[0].first, 1u);
    EXPECT_TRUE(bif.paths[0].direct[0]);
    EXPECT_EQ(bif.paths[0].environments[1], (std::pair<std::uint32_t, std::string>{6, "x.dll"}));

    ASSERT_EQ(bif.groups.size(), 2u);  // ascending ids, the unused template left out
    EXPECT_EQ(bif.groups[0].record.id, 2u);
    EXPECT_EQ(bif.groups[1].record.id, 5u);
    const WalkedGroup& five = bif.groups[1];
    ASSERT_EQ(five.attributes.size(), 4u);
    EXPECT_EQ(five.attributes[0].record.id, 1u);
    EXPECT_EQ(five.attributes[1].record.id, 2u);
    // The offset must be checked against zero first, since two missing enumerations would also
    // compare equal in the next check.
    EXPECT_NE(five.attributes[0].record.enumTable, 0u);
    EXPECT_EQ(five.attributes[0].record.enumTable, five.attributes[1].record.enumTable);
    // Entry values are stored as unsigned 32-bit words, so -2 comes back as 0xFFFFFFFE.
    EXPECT_EQ(five.attributes[0].enumeration,
              (std::vector<std::pair<std::uint32_t, std::string>>{{1, "red"}, {0xFFFFFFFEu, "blue"}}));
    EXPECT_EQ(five.attributes[0].value.integer, 0xFFFFFFFEu);
    EXPECT_EQ(five.attributes[2].record.access, 0x11u);
    EXPECT_EQ(five.attributes[2].record.value, 0u);

    // A DisplayString of three characters: the length word 3, 0, 0, 0 and the characters.
    auto bytes = readFileBytes(file);
    std::uint32_t at = five.attributes[3].record.value;
    // Seven bytes are taken, 4 of length and 3 of text, so the range must lie inside the file
    // before the iterators are formed.
    ASSERT_LE(at + 7u, bytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + 7),
              (std::vector<std::uint8_t>{3, 0, 0, 0, 'a', 'b', 'c'}));

    const WalkedGroup& two = bif.groups[0];
    EXPECT_EQ(two.keys, std::vector<std::uint32_t>{1});
    ASSERT_EQ(two.rows.size(), 2u);
    // The record counts cells, not rows: 2 rows of 2 attributes give 4.
    EXPECT_EQ(two.record.cellCount, 4u);
    EXPECT_EQ(two.rows[0][0].attributeId, 1u);
    EXPECT_EQ(two.rows[0][1].attributeId, 2u);
    EXPECT_EQ(two.rowValues[0][1].integer64, 0x1122334455667788ull);
    EXPECT_EQ(two.rowValues[1][0].integer, 11u);
}

TEST(BifWriter, NoPathsGivesZeroPathTableAndGroupsRightAfterTheStrings) {
    MifModel model = tinyModel();
    auto bytes = MifBuildBif(model, nullptr);
    BifScratchDir dir;
    writeFileBytes(dir.file("t.bif"), bytes);
    BifImageHandle image = BifOpenImage(dir.file("t.bif"));
    ASSERT_TRUE(image);
    BifRoot root;
    ASSERT_EQ(BifReadRoot(*image, root), BifStatus::Ok);
    EXPECT_EQ(root.pathCount, 0u);
    EXPECT_EQ(root.pathTable, 0u);
    // 48 bytes of root, a 4-byte length and the single character of "C" put the group table at 53,
    // with no gap where a path table would have been.
    EXPECT_EQ(root.groupTable, 48u + 4u + 1u);
}

TEST(BifWriter, StoreReplacesOnlyWhenCompleteAndReportsFailure) {
    BifScratchDir dir;
    std::string file = dir.file("old.bif");
    writeFileText(file, "old contents");
    EXPECT_EQ(MifStoreFileAtomically(file, {1, 2, 3}), 0);
    EXPECT_EQ(readFileBytes(file), (std::vector<std::uint8_t>{1, 2, 3}));

    // A name taken by a folder cannot be replaced: result 1, the folder stays, no scratch left.
    std::filesystem::create_directory(dir.file("taken.bif"));
    // The inner folder makes the target non-empty, and checking it afterwards shows that the
    // failed store left the contents alone.
    std::filesystem::create_directory(dir.file("taken.bif/inside"));
    EXPECT_EQ(MifStoreFileAtomically(dir.file("taken.bif"), {1}), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.bif/inside")));
    EXPECT_EQ(MifStoreFileAtomically(dir.file("no/such/folder.bif"), {1}), 1);
    std::size_t entries = 0;
    // The iterator does not descend into subfolders, so "inside" is not counted. A scratch file
    // left by either failed store would raise the count above two.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 2u);  // old.bif and taken.bif
}

// ---- readers ---------------------------------------------------------------------------------

TEST(BifReader, HeaderDecidesWhatOpens) {
    // The strings are built with an explicit length because the fifth byte is zero and would
    // otherwise end the literal early. The cases show that the digits of the version may vary,
    // while the letter, the dot and the full 8 bytes are required.
    struct Case {
        std::string head;
        bool opens;
    } cases[] = {
        {std::string("v1.0\0\4\4\4", 8), true},
        {std::string("v2.5\0\4\4\4", 8), true},
        {std::string("x1.0\0\4\4\4", 8), false},
        {std::string("v1-0\0\4\4\4", 8), false},
        {std::string("v1.0\0", 5), false},  // too short to hold the widths
        {std::string(), false},
    };
    BifScratchDir dir;
    for (const Case& c : cases) {
        std::string file = dir.file("h.bif");
        writeFileText(file, c.head);
        BifStatus status;
        BifImageHandle image = BifOpenImage(file, &status);
        EXPECT_EQ(static_cast<bool>(image), c.opens) << c.head.size();
        EXPECT_EQ(status, c.opens ? BifStatus::Ok : BifStatus::NotBif);
    }
    BifStatus status;
    EXPECT_FALSE(BifOpenImage(dir.file("missing.bif"), &status));
    // A file that cannot be opened has its own status, distinct from a file that opens but has the
    // wrong header.
    EXPECT_EQ(status, BifStatus::OpenFailed);
}

TEST(BifReader, ScalarsFollowTheWritersByteOrderWhileRecordsStayRaw) {
    Bytes b;
    b.text("v1.0").u8(1).u8(4).u8(4).u8(4);  // a big-endian writer
    // The helper stores low byte first, so the file holds 04 03 02 01. Read as a big-endian scalar
    // that gives 0x04030201, while a key id, being part of a record, is taken raw as 0x01020304.
    b.u32(0x01020304).u32(0x01020304);
    b.u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8);
    BifScratchDir dir;
    writeFileBytes(dir.file("be.bif"), b.data);
    BifImageHandle image = BifOpenImage(dir.file("be.bif"));
    ASSERT_TRUE(image);
    std::uint32_t v = 0;
    ASSERT_EQ(BifReadInteger(*image, 8, v), BifStatus::Ok);
    EXPECT_EQ(v, 0x04030201u);
    std::uint32_t key = 0;
    ASSERT_EQ(BifReadKeyId(*image, 8, key), BifStatus::Ok);
    EXPECT_EQ(key, 0x01020304u);
    std::uint64_t wide = 0;
    ASSERT_EQ(BifReadInteger64(*image, 16, wide), BifStatus::Ok);
    EXPECT_EQ(wide, 0x0102030405060708ull);
    BifDate date;
    BifString text;
    // Offset 0 is where the header lies, so it can stand for "no value" and is reported as Absent
    // rather than as an error.
    EXPECT_EQ(BifReadDate(*image, 0, date), BifStatus::Absent);
    EXPECT_EQ(BifReadString(*image, 0, text), BifStatus::Absent);
}

TEST(BifReader, WidthsOfOneAndTwoBytesAndUnknownWidths) {
    Bytes b;
    // The header's seventh byte sets the integer width, here 2, and the eighth the width of a
    // string's length, here 1. The bytes 34 12 then read as 0x1234, and the string at offset 10
    // needs just one length byte.
    b.text("v1.0").u8(0).u8(4).u8(2).u8(1);
    b.u8(0x34).u8(0x12).u8(3).text("abc");
    BifScratchDir dir;
    writeFileBytes(dir.file("w.bif"), b.data);
    BifImageHandle image = BifOpenImage(dir.file("w.bif"));
    ASSERT_TRUE(image);
    std::uint32_t v = 0;
    ASSERT_EQ(BifReadInteger(*image, 8, v), BifStatus::Ok);
    EXPECT_EQ(v, 0x1234u);
    BifString text;
    ASSERT_EQ(BifReadString(*image, 10, text), BifStatus::Ok);
    EXPECT_EQ(text, "abc");

    b.data[6] = 3;
    writeFileBytes(dir.file("w3.bif"), b.data);
    image = BifOpenImage(dir.file("w3.bif"));
    // A width of 3 does not stop the file from opening; it is refused only when an integer is
    // read.
    ASSERT_TRUE(image);
    EXPECT_EQ(BifReadInteger(*image, 8, v), BifStatus::BadWidth);
}

TEST(BifReader, LongStringThenShortOneAndTwoImagesAtOnce) {
    MifModel model = tinyModel();
    model.component.name = std::string(1000, 'n');
    BifScratchDir dir;
    writeFileBytes(dir.file("a.bif"), MifBuildBif(model, nullptr));
    writeFileBytes(dir.file("b.bif"), MifBuildBif(tinyModel(), nullptr));
    BifImageHandle a = BifOpenImage(dir.file("a.bif"));
    BifImageHandle b = BifOpenImage(dir.file("b.bif"));
    ASSERT_TRUE(a && b);
    BifRoot rootA, rootB;
    ASSERT_EQ(BifReadRoot(*a, rootA), BifStatus::Ok);
    ASSERT_EQ(BifReadRoot(*b, rootB), BifStatus::Ok);
    BifString nameA, nameB;
    // The long name is read first, so a buffer shared between images or calls would show up as
    // leftovers in the short one.
    ASSERT_EQ(BifReadString(*a, rootA.name, nameA), BifStatus::Ok);
    ASSERT_EQ(BifReadString(*b, rootB.name, nameB), BifStatus::Ok);
    EXPECT_EQ(nameA, std::string(1000, 'n'));
    EXPECT_EQ(nameB, "C");
    // Closing empties the handle passed in and must not disturb the other image, which is read
    // once more below.
    BifCloseImage(a);
    EXPECT_FALSE(a);
    BifGroup g;
    EXPECT_EQ(BifReadGroup(*b, rootB.groupTable, g), BifStatus::Ok);
}

// Images are independent: threads may read BIFs at once, each through its own handle.
TEST(BifReader, ImagesOnSeveralThreads) {
    MifModel model = tinyModel();
    BifScratchDir dir;
    writeFileBytes(dir.file("t.bif"), MifBuildBif(model, nullptr));
    std::vector<std::string> names(4);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it while threads run. Each
    // thread writes only its own element of names, and the vector is not resized, so no lock is
    // needed.
    for (std::size_t i = 0; i < names.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 50; ++round) {
                WalkedBif walked;
                if (walkBifFile(dir.file("t.bif"), walked) == BifStatus::Ok) names[i] = walked.name;
            }
        });
    for (auto& t : threads) t.join();
    for (const auto& name : names) EXPECT_EQ(name, "C");
}

// Every cut of a good BIF and every field set to a hostile value is refused or read within the
// file, never past it.
TEST(BifReader, CorruptFilesAreRefused) {
    auto good = MifBuildBif(tinyModel(), nullptr);
    BifScratchDir dir;
    std::string file = dir.file("c.bif");
    WalkedBif walked;
    // The last cut, at 180, removes just the final byte of the attribute's value, so even the
    // smallest loss must be noticed.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        writeFileBytes(file, std::vector<std::uint8_t>(good.begin(), good.begin() + cut));
        EXPECT_NE(walkBifFile(file, walked), BifStatus::Ok) << "cut at " << cut;
    }
    // Offsets follow the golden layout: the root at 0, the group record at 53 and the attribute
    // record at 124. A bad offset or length of a string or value gives OutOfRange, while a bad
    // count or table gives Corrupt.
    struct Field {
        std::size_t offset;
        std::uint32_t value;
        BifStatus expected;
    } fields[] = {
        {12, 5000, BifStatus::OutOfRange},            // component name past the end
        {32, 0xFFFFFFFF, BifStatus::Corrupt},          // huge group count
        {36, 0xFFFFFFF0, BifStatus::Corrupt},          // group table past the end
        {48, 0xFFFFFFFF, BifStatus::OutOfRange},       // huge string length
        {53 + 28, 0x10000000, BifStatus::Corrupt},     // attribute count
        {53 + 32, 170, BifStatus::Corrupt},            // attribute table runs past the end
        {53 + 36, 3, BifStatus::Corrupt},              // cells without a list
        {124 + 44, 0xFFFFFFFF, BifStatus::OutOfRange}, // value offset
        {124 + 24, 2, BifStatus::Corrupt},             // enumeration entries without a table
    };
    for (const Field& f : fields) {
        auto bad = good;
        // The value is stored low byte first, as the file's header declares; 5000, or 0x1388,
        // becomes 88 13 00 00. Each case starts from a fresh copy, so only one field is wrong at a
        // time.
        for (int i = 0; i < 4; ++i) bad[f.offset + i] = static_cast<std::uint8_t>(f.value >> (8 * i));
        writeFileBytes(file, bad);
        EXPECT_EQ(walkBifFile(file, walked), f.expected) << "field at " << f.offset;
    }
}

}  // namespace
