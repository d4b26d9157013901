// The component model as the block parsers leave it: what a rejected block drops, merged paths,
// templates taken over and copied, and the rules of level 10.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bif_test_support.h"
#include "messages.h"
#include "mif/mif.h"
#include "model.h"
#include "parser.h"
#include "scanner.h"
#include "token_file.h"

namespace {

// Tokenizes and parses a text, leaving the model for inspection until the next parse.
class ModelParse : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MifAllocPageCache(), 0); }
    void TearDown() override {
        finish();
        MifSetSpecLevel(20);
    }

    std::uint32_t parse(std::string text) {
        finish();
        while (text.size() < 90) text += "// padding\n";
        writeFileText(dir.file("p.mif"), text);
        MifResetTokenBuffers();
        MifResetModel();
        MifClearPatternMatch();
        MifResetParser();
        MifResetScanner();
        MifResetMessages();
        EXPECT_EQ(MifOpenSource(dir.file("p.mif")), 0);
        EXPECT_EQ(MifCreateTokenFile(dir.file("p.tok")), 0);
        EXPECT_EQ(MifCreateErrFile(dir.file("p.err")), 0);
        std::uint32_t value = MifTokenize();
        MifCloseSource();
        MifCloseTokenFile();
        EXPECT_EQ(MifOpenTokenFile(dir.file("p.tok")), 0);
        open_ = true;
        if (value > 2000) return value;
        MifResetParser();
        return MifParse();
    }

    void finish() {
        if (!open_) return;
        MifCloseErrFile();
        MifCloseTokenFile();
        MifResetMessages();
        MifResetTokenBuffers();
        MifResetModel();
        open_ = false;
    }

    BifScratchDir dir;
    bool open_ = false;
};

const std::string kHead = "Start Component\nName = \"T\"\n";
const std::string kIdGroup =
    "Start Group\nName = \"Id\"\nClass = \"DMTF|ComponentID|001\"\nId = 1\n"
    "Start Attribute\nId = 1\nName = \"A\"\nType = Integer\nValue = 1\nEnd Attribute\nEnd Group\n";
const std::string kEnd = "End Component\n";

std::string attribute(int id, const std::string& body) {
    return "Start Attribute\nId = " + std::to_string(id) + "\nName = \"A" + std::to_string(id) +
           "\"\n" + body + "End Attribute\n";
}

TEST_F(ModelParse, FailingPathBlockDropsOnlyThePathItMade) {
    parse(kHead +
          "Start Path\nName = \"Kept\"\nDos = \"k\"\nEnd Path\n"
          "Start Path\nName = \"Other\"\nDos = \"o\"\nEnd Path\n"
          "Start Path\nName = \"Kept\"\nWin32 = \"w\"\nOs2 = \"\"\nEnd Path\n"
          "Start Path\nName = \"Made\"\nDos = \"m\"\nUnix = Elsewhere\nEnd Path\n" +
          kIdGroup + kEnd);
    const MifModel& model = MifCurrentModel();
    ASSERT_EQ(model.paths().size(), 2u);
    EXPECT_EQ(model.paths()[0]->name, "Kept");
    EXPECT_EQ(model.paths()[1]->name, "Other");
    // The continued path keeps what earlier blocks gave it, not what the failing block added.
    EXPECT_EQ(model.paths()[0]->environmentCount(), 1u);
    EXPECT_EQ(model.paths()[0]->environments[0].value, std::optional<std::string>("k"));
}

TEST_F(ModelParse, RejectedGroupsAndAttributesLeaveNothingBehind) {
    parse(kHead + kIdGroup +
          "Start Group\nName = \"G\"\nClass = \"V|G|1\"\nId = 3\n" +
          attribute(1, "Type = Start Enum\n0 = \"a\"\nEnd Enum\nValue = \"a\"\n") +
          attribute(2, "Type = Integer\n") +  // no value: this attribute is dropped
          "End Group\n"
          "Start Group\nName = \"Again\"\nClass = \"V|A|1\"\nId = 3\n" + attribute(1, "Type = Integer\nValue = 1\n") +
          "End Group\n"
          "Start Group\nName = \"Bad\"\nClass = \"V|B|1\"\nId = 4\n" +
          attribute(1, "Type = Start Enum\n0 = \"x\"\nEnd Enum\nValue = \"x\"\n") + "Key = 9\nEnd Group\n" +
          kEnd);
    const MifModel& model = MifCurrentModel();
    EXPECT_EQ(model.countGroups(), 2u);  // groups 1 and 3; group 4 fails its key check
    EXPECT_EQ(model.findGroup(4), nullptr);
    const MifGroup* three = model.findGroup(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->name, "G");  // the duplicate id was skipped, the first group stays whole
    ASSERT_EQ(three->attributes.size(), 1u);
    const MifAttribute& inlined = *three->attributes.at(1);
    ASSERT_NE(inlined.enumeration, nullptr);
    EXPECT_EQ(inlined.enumeration->values.size(), 1u);
    EXPECT_TRUE(model.enums().empty());  // inline enumerations are not component-level ones
}

// A rejected attribute takes its inline enumeration with it: a later attribute of the same id
// in the same group gets its own enumeration, not the dropped one.
TEST_F(ModelParse, DroppedAttributeTakesItsInlineEnumeration) {
    parse(kHead + kIdGroup + "Start Group\nName = \"G\"\nClass = \"V|G|1\"\nId = 3\n" +
          attribute(2, "Type = Start Enum\n0 = \"old\"\nEnd Enum\n") +  // no value: dropped
          attribute(2, "Type = Start Enum\n5 = \"five\"\nEnd Enum\nValue = \"five\"\n") +
          "End Group\n" + kEnd);
    const MifGroup* group = MifCurrentModel().findGroup(3);
    ASSERT_NE(group, nullptr);
    const MifAttribute& a = *group->attributes.at(2);
    ASSERT_NE(a.enumeration, nullptr);
    ASSERT_EQ(a.enumeration->values.size(), 1u);
    EXPECT_EQ(a.enumeration->values[0].text, "five");
    EXPECT_EQ(std::get<std::uint32_t>(*a.value), 5u);
}

TEST_F(ModelParse, TablesTakeTheTemplateOverThenCopyIt) {
    std::string templ = "Start Group\nName = \"Tmpl\"\nClass = \"V|T|1\"\nKey = 1\n" +
                        attribute(1, "Type = Integer\nValue = 0\n") +
                        attribute(2, "Type = Integer\nValue = 0\n") + "End Group\n";
    std::string tables =
        "Start Table\nName = \"First\"\nClass = \"V|T|1\"\nId = 8\n{1, 2}\nEnd Table\n"
        "Start Table\nName = \"Second\"\nClass = \"V|T|1\"\nId = 6\n{1, 2}{2, 3}\nEnd Table\n";
    EXPECT_EQ(parse(kHead + kIdGroup + templ + tables + kEnd), 0u);
    const MifModel& model = MifCurrentModel();
    EXPECT_EQ(model.countTemplates(), 0u);
    const MifGroup* first = model.findGroup(8);
    const MifGroup* second = model.findGroup(6);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->templ, first);  // taken over: the template itself
    EXPECT_EQ(first->name, "First");
    EXPECT_EQ(first->attributes.size(), 2u);
    EXPECT_EQ(second->templ, first);  // a copy shows the template's attributes
    EXPECT_TRUE(second->attributes.empty());
    EXPECT_EQ(second->keys, std::vector<std::uint32_t>{1});
    ASSERT_NE(model.findTable(6), nullptr);
    EXPECT_EQ(model.findTable(6)->cells.size(), 4u);
}

TEST_F(ModelParse, LevelTenRules) {
    MifSetSpecLevel(10);
    std::string keyed = "Start Group\nName = \"Keyed\"\nClass = \"V|K|1\"\nId = 2\nKey = 1\n" +
                        attribute(1, "Type = Integer\nValue = 0\n") +
                        attribute(2, "Access = Write-only\nType = Integer\nValue = Unknown\n") +
                        "End Group\n";
    std::string table = "Start Table\nName = \"T\"\nClass = \"V|K|1\"\nId = 3\n{1, 2}\nEnd Table\n";
    EXPECT_EQ(parse(kHead + kIdGroup + keyed + table + kEnd), 2000u);
    const MifModel& model = MifCurrentModel();
    // Unknown only warns at level 10 and sets no mark.
    EXPECT_EQ(model.findGroup(2)->attributes.at(2)->access, kMifAccessWriteOnly);
    // A table over an ordinary keyed group warns and copies it.
    ASSERT_NE(model.findGroup(3), nullptr);
    EXPECT_EQ(model.findGroup(3)->templ, model.findGroup(2));
    EXPECT_EQ(model.findGroup(2)->id, 2u);
}


// The model's lookups by id, by class string and by enumeration name among many entries and
// after drops: every id that stays is still found after others left a crowded index, and a
// class's first group is the next one in list order once the first is dropped.
TEST(ModelLookups, StayRightAfterDropsAmongManyEntries) {
    // Ids spread unevenly, so that some of them share places in the index.
    auto idOf = [](std::uint32_t n) { return n * n * 31 + 7; };
    MifModel model;
    std::vector<MifGroup*> groups;
    std::vector<MifTable*> tables;
    for (std::uint32_t n = 1; n <= 600; ++n) {
        groups.push_back(&model.appendGroup("G", "V|C" + std::to_string(n % 3) + "|1", idOf(n)));
        tables.push_back(&model.appendTable(idOf(n)));
    }
    for (std::uint32_t n = 5; n <= 600; n += 5) {
        model.dropGroup(groups[n - 1]);
        model.dropTable(tables[n - 1]);
    }
    model.setGroupId(*groups[1], 1u << 30);  // group 2 moves to another id
    for (std::uint32_t n = 1; n <= 600; ++n) {
        bool dropped = n % 5 == 0 || n == 2;
        EXPECT_EQ(model.findGroup(idOf(n)), dropped ? nullptr : groups[n - 1]) << n;
        EXPECT_EQ(model.findTable(idOf(n)), n % 5 == 0 ? nullptr : tables[n - 1]) << n;
    }
    EXPECT_EQ(model.findGroup(1u << 30), groups[1]);
    std::vector<const MifGroup*> inOrder = model.groupsInIdOrder();
    ASSERT_EQ(inOrder.size(), 480u);
    EXPECT_TRUE(std::is_sorted(inOrder.begin(), inOrder.end(),
                               [](const MifGroup* a, const MifGroup* b) { return a->id < b->id; }));

    EXPECT_EQ(model.findGroupByClass("V|C1|1"), groups[0]);
    EXPECT_EQ(model.countGroupsWithClass("V|C1|1"), 160u);  // 200 of the class, 40 dropped
    model.dropGroup(groups[0]);
    EXPECT_EQ(model.findGroupByClass("V|C1|1"), groups[3]);
    EXPECT_EQ(model.countGroupsWithClass("V|C1|1"), 159u);
    model.appendGroup("Late", "V|New|1", 0);
    MifGroup& late = *model.groups().back();
    model.dropGroup(&late);
    EXPECT_EQ(model.findGroupByClass("V|New|1"), nullptr);
    EXPECT_EQ(model.countGroupsWithClass("V|New|1"), 0u);
    MifGroup& again = model.appendGroup("Again", "V|New|1", 0);
    EXPECT_EQ(model.findGroupByClass("V|New|1"), &again);

    MifEnum& first = model.appendEnum(std::string("E"));
    model.dropEnum(&first);
    EXPECT_EQ(model.findEnum("E"), nullptr);
    MifEnum& second = model.appendEnum(std::string("E"));
    EXPECT_EQ(model.findEnum("E"), &second);
}

// A table's cells come back as they were added, in every value form, with words of every byte
// count, attribute ids near the one before (up to 255 either way, kept in the head) and far from
// it, through copies, moves, growth and a give-back of unused room.
TEST(ModelTableCells, ComeBackAsTheyWereAdded) {
    const std::vector<MifTableCell> added = {
        {1, 0, std::uint32_t{0xFFFFFFFFu}},
        {0x1FFFFFFEu, 0, std::uint64_t{0x1122334455667788ull}},
        {0x1FFFFFFFu, 1, MifCellValue::inBytes(MifCellValue::Kind::Text, 7, 3)},
        {0xFFFFFFFFu, 0, MifCellValue::inBytes(MifCellValue::Kind::Date, 0xFFFFFFF0u, 28)},
        {0, 1, std::uint64_t{0}},
        {0x20000000u, 0, std::uint32_t{0}},
        {5, 0, std::uint32_t{255}},
        {260, 0, std::uint32_t{256}},                    // 255 on
        {4, 0, std::uint32_t{65535}},                    // 256 back
        {3, 0, std::uint32_t{65536}},
        {259, 0, std::uint64_t{0xFF00000000ull}},        // 256 on
        {4, 1, MifCellValue::inBytes(MifCellValue::Kind::Text, 0x10000, 0xFF)},  // 255 back
    };
    auto same = [](const MifTableCells& cells, const std::vector<MifTableCell>& expected) {
        ASSERT_EQ(cells.size(), expected.size());
        std::size_t i = 0;
        for (const MifTableCell& cell : cells) {
            ASSERT_LT(i, expected.size());
            const MifTableCell& want = expected[i++];
            EXPECT_EQ(cell.attributeId, want.attributeId) << i;
            EXPECT_EQ(cell.instrumented, want.instrumented) << i;
            EXPECT_EQ(cell.value.kind, want.value.kind) << i;
            EXPECT_EQ(cell.value.low, want.value.low) << i;
            EXPECT_EQ(cell.value.high, want.value.high) << i;
        }
        EXPECT_EQ(i, expected.size());
    };
    MifTableCells cells;
    EXPECT_TRUE(cells.empty());
    EXPECT_EQ(cells.begin(), cells.end());
    std::vector<MifTableCell> expected;
    for (int round = 0; round < 40; ++round)  // many times over, so that the store grows
        for (const MifTableCell& cell : added) {
            cells.push_back(cell);
            expected.push_back(cell);
        }
    same(cells, expected);

    MifTableCells copy = cells;
    cells.shrinkToFit();
    EXPECT_EQ(cells.storageCapacity(), cells.storageSize());
    same(cells, expected);
    same(copy, expected);
    MifTableCells moved = std::move(copy);
    same(moved, expected);
    EXPECT_TRUE(copy.empty());  // a moved-from store is empty
    copy.push_back(added[2]);
    same(copy, {added[2]});

    MifTableCells listed;
    listed = {added[3], added[0]};
    same(listed, {added[3], added[0]});
    listed.clear();
    EXPECT_TRUE(listed.empty());
    listed.reserveStorage(64);
    EXPECT_EQ(listed.storageCapacity(), 64u);
    listed.push_back(added[1]);
    same(listed, {added[1]});
}

}  // namespace
