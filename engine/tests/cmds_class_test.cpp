// The attribute, row and database-changing command classes on their own: the intended errors
// each offers for the group it names, what the shared effects do to keys, rows and files, and a
// TEL step whose command has no class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmds_fixture_engine.h"
#include "db_fixture_engine.h"
#include "commands/command_class.h"
#include "commands/dmi2_attribute_commands.h"
#include "commands/dmi2_database_commands.h"
#include "commands/dmi2_intended_effects.h"
#include "commands/dmi2_row_commands.h"
#include "connections/connection.h"
#include "dmi/dmilink.h"
#include "dmi/dmistruct.h"
#include "run/request_block.h"

namespace {

using namespace enginetest;

std::vector<std::uint32_t> listOf(const std::uint32_t* list)
{
    std::vector<std::uint32_t> out;
    for (; list != nullptr && *list != 0; ++list) {
        out.push_back(*list);
    }
    return out;
}

struct OfferedCase {
    const char* name;
    DteCommandCode command;
    DmiId group;
    bool keyed;
    int values;  // 0 none, 1 a number of attribute 1, 2 a string of attribute 4 (Settings) or 2 (Port)
    int files;   // 0 none, 1 a name entry, 2 a contents entry only
    std::vector<std::uint32_t> offered;
};

void PrintTo(const OfferedCase& c, std::ostream* os) { *os << c.name; }

class OfferedErrors : public CommandRun, public ::testing::WithParamInterface<OfferedCase> {};

TEST_P(OfferedErrors, DependOnTheGroupTheValuesAndTheFiles)
{
    const OfferedCase& c = GetParam();
    DteTelCommand* r = record(c.command, c.group, 1);
    if (c.keyed) {
        keyedTo(r, 0);
    }
    if (c.values == 1) {
        r->values = oneNumber(1, DMI_DATATYPE_INTEGER, 1);
    } else if (c.values == 2) {
        r->values = oneString(c.group == kPortGroup ? 2 : 4, "s");
    }
    if (c.files != 0) {
        r->files = DteAllocFileDataList(1);
        r->files->list[0].fileType = c.files == 1 ? DMI_MIF_FILE_NAME : DMI_MIF_FILE_DATA;
    }
    EXPECT_EQ(listOf(DteGetIntendedErrors(r)), c.offered);
    DteFreeTelCommands(r, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OfferedErrors,
    ::testing::Values(
        OfferedCase{"GetSettings", 0x3001, kSettingsGroup, false, 0, 0, {0x203, 0x102, 0x104, 0x100, 0x108, 0x10d}},
        OfferedCase{"GetPortKeyed", 0x3001, kPortGroup, true, 0, 0,
                    {0x203, 0x102, 0x104, 0x100, 0x60000911, 0x60000912, 0x60000913, 0x10a}},
        OfferedCase{"SetSettings", 0x3002, kSettingsGroup, false, 1, 0, {0x203, 0x102, 0x104, 0x100, 0x106, 0x10d}},
        OfferedCase{"SetPortKeyed", 0x3002, kPortGroup, true, 2, 0,
                    {0x203, 0x102, 0x104, 0x100, 0x106, 0x60000911, 0x60000912, 0x60000913, 0x10a}},
        OfferedCase{"GetMultipleWithoutValues", 0x3003, kSettingsGroup, false, 0, 0, {0x203, 0x102, 0x104}},
        OfferedCase{"GetMultipleWithValues", 0x3003, kSettingsGroup, false, 1, 0, {0x203, 0x102, 0x104, 0x100, 0x108, 0x10d}},
        OfferedCase{"SetMultipleNumber", 0x3004, kSettingsGroup, false, 1, 0, {0x203, 0x102, 0x104, 0x100, 0x106, 0x10d}},
        OfferedCase{"SetMultipleString", 0x3004, kSettingsGroup, false, 2, 0,
                    {0x203, 0x102, 0x104, 0x100, 0x106, 0x10d, 0x101}},
        OfferedCase{"AddRowPort", 0x3005, kPortGroup, false, 0, 0,
                    {0x203, 0x102, 0x104, 0x100, 0x60000911, 0x60000912, 0x60000913, 0x60000916, 0x60000917, 0x101}},
        OfferedCase{"AddRowSettings", 0x3005, kSettingsGroup, false, 0, 0,
                    {0x203, 0x102, 0x104, 0x100, 0x60000911, 0x60000912, 0x60000913, 0x60000916, 0x60000917, 0x10d,
                     0x101}},
        OfferedCase{"DeleteRow", 0x3006, kPortGroup, true, 0, 0,
                    {0x203, 0x102, 0x104, 0x60000911, 0x60000912, 0x60000913, 0x10a}},
        OfferedCase{"AddComponentByName", 0x4001, 0, false, 0, 1, {0x203, 0x20d, 0x210, 0x218}},
        OfferedCase{"AddComponentContents", 0x4001, 0, false, 0, 2, {0x203, 0x210, 0x218}},
        OfferedCase{"AddLanguage", 0x4002, 0, false, 0, 1, {0x203, 0x102, 0x20d, 0x210, 0x218}},
        OfferedCase{"AddGroupContents", 0x4003, 0, false, 0, 2, {0x203, 0x102, 0x210}},
        OfferedCase{"DeleteComponent", 0x4004, 0, false, 0, 0, {0x203, 0x102, 0x213}},
        OfferedCase{"DeleteLanguage", 0x4005, 0, false, 0, 0, {0x203, 0x102}},
        OfferedCase{"DeleteGroup", 0x4006, kSettingsGroup, false, 0, 0, {0x203, 0x102, 0x104, 0x21a}}),
    [](const ::testing::TestParamInfo<OfferedCase>& info) { return info.param.name; });

DmiAttributeValues* keys(std::initializer_list<std::int32_t> values)
{
    DmiAttributeValues* k = DteAllocAttributeValues(static_cast<std::uint32_t>(values.size()));
    std::uint32_t i = 0;
    for (std::int32_t v : values) {
        k->list[i].id = i + 1;
        k->list[i].data.type = DMI_DATATYPE_INTEGER;
        k->list[i].data.value.integer = v;
        ++i;
    }
    return k;
}

TEST(IntendedEffects, KeyCountTakesTheLastKeyOffOrAddsAnInvalidOne)
{
    DmiAttributeValues* three = keys({1, 2, 3});
    DteMiscountKeys(&three);
    EXPECT_EQ(three->count, 2u);
    DmiAttributeValues* one = keys({5});
    DteMiscountKeys(&one);
    ASSERT_EQ(one->count, 2u);
    EXPECT_EQ(one->list[0].data.value.integer, 5);
    EXPECT_EQ(one->list[1].id, DteInvalidIdMarker);
    EXPECT_EQ(one->list[1].data.type, static_cast<std::uint32_t>(DMI_DATATYPE_COUNTER));
    EXPECT_EQ(one->list[1].data.value.counter, DteInvalidIdMarker);
    DteFreeAttributeValues(three, 1);
    DteFreeAttributeValues(one, 1);
}

TEST(IntendedEffects, RowNotFoundChangesEveryKeyByItsType)
{
    DmiAttributeValues* k = DteAllocAttributeValues(3);
    k->list[0].data.type = DMI_DATATYPE_INTEGER64;
    k->list[0].data.value.integer64 = -1;
    k->list[1].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&k->list[1].data.value.str, "eth0");
    k->list[2].data.type = DMI_DATATYPE_DATE;
    k->list[2].data.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
    std::memcpy(k->list[2].data.value.date->bytes, "19990101000000.000000+000", 25);
    DteCorruptKeyValues(k);
    EXPECT_EQ(k->list[0].data.value.counter64, 0xbad0beefull) << "low word the marker, high word 0";
    EXPECT_TRUE(DteDmiStringEqualsText(DteIllegalString, k->list[1].data.value.str, 1));
    EXPECT_EQ(std::string(k->list[2].data.value.date->bytes, 25), "11111111111111.000000+000");
    DteFreeAttributeValues(k, 1);
}

TEST(IntendedEffects, ValueNotKeyChangesTheFirstKeyOnly)
{
    DmiAttributeValues* k = DteAllocAttributeValues(2);
    k->list[0].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&k->list[0].data.value.str, "abc");
    k->list[1].data.type = DMI_DATATYPE_INTEGER;
    k->list[1].data.value.integer = 4;
    DteChangeFirstKeyValue(k);
    EXPECT_TRUE(DteDmiStringEqualsText("bbc", k->list[0].data.value.str, 1));
    EXPECT_EQ(k->list[1].data.value.integer, 4);
    DteFreeAttributeValues(k, 1);
}

TEST(IntendedEffects, FileErrorsTouchOnlyNameEntries)
{
    DmiFileDataList* files = DteAllocFileDataList(2);
    files->list[0].fileType = DMI_MIF_FILE_DATA;
    DteSetDmiStringText(&files->list[0].fileData, "Start Component");
    files->list[1].fileType = DMI_GROUP_FILE_NAME;
    DteSetDmiStringText(&files->list[1].fileData, "g.mif");
    DteIllegalFileNames(files);
    EXPECT_TRUE(DteDmiStringEqualsText("Start Component", files->list[0].fileData, 1));
    EXPECT_TRUE(DteDmiStringEqualsText(DteIllegalString, files->list[1].fileData, 1));
    DteSetFirstFileType(files, 19);
    EXPECT_EQ(files->list[0].fileType, 19u);
    DteFreeFileDataList(files, 1);
}

using CommandClasses = CommandRun;

TEST_F(CommandClasses, AddRowKeyCountSendsTheRowWithoutItsLastKey)
{
    DteRequestBlock block;
    block.target = handle;
    block.connection = connection;
    block.rowData = DteAllocMultiRowData(1);
    block.rowData->list[0].compId = componentId;
    block.rowData->list[0].groupId = kPortGroup;
    block.rowData->list[0].keyList = keys({4, 9});
    DteTelCommand* r = record(0x3005, kPortGroup, 0, 0x60000911);
    Dmi2AddRowCmd cmd(&block, r);
    EXPECT_EQ(block.rowData->list[0].keyList->count, 1u);
    cmd.LogInput(&block, connection);
    const std::vector<std::string> lines = sink.takeLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "      Attribute Count:  1"), lines.end()) << "logged as sent";
    DteFreeRequestBlock(&block, kDteFreeAllMembers);
    DteFreeTelCommands(r, 1);
}

TEST(IntendedEffects, TooLongWithoutANonKeyStringAttributeLeavesTheRow)
{
    OfflineConnection offline;
    appendComponents(offline.internal(), {{5, "Numbers", 1, {{2, 1, {1}, {{1, DMI_DATATYPE_INTEGER, {1}}, {2, DMI_DATATYPE_INTEGER, {4}}}}}}});
    DmiAttributeValues* values = oneString(2, "short");
    DteIntendedTarget target;
    target.values = values;
    DteApplyIntendedEffect(0x101, target, DteIntendedGroup{offline.internal(), 5, 2});
    EXPECT_TRUE(DteDmiStringEqualsText("short", values->list[0].data.value.str, 1));
    DteFreeAttributeValues(values, 1);
}

TEST_F(CommandClasses, GetMultipleOfTwoRecordsCorruptsOnlyTheRowThatAsks)
{
    DteTelCommand* rows = DteInitTelCommands(nullptr, 2);
    for (int i = 0; i < 2; ++i) {
        DteTelCommand* r = record(0x3003, kSettingsGroup, 0, i == 1 ? 0x102 : 0);
        DteCopyTelCommand(&rows[i], r);
        rows[i].count = i == 0 ? 2 : 0;
        DteFreeTelCommands(r, 1);
    }
    DteRequestBlock block;
    block.target = handle;
    block.connection = connection;
    block.rowRequest = DteAllocMultiRowRequest(2);
    for (int i = 0; i < 2; ++i) {
        block.rowRequest->list[i].compId = componentId;
        block.rowRequest->list[i].groupId = kSettingsGroup;
    }
    Dmi2GetMultipleCmd cmd(&block, rows);
    EXPECT_EQ(block.rowRequest->list[0].compId, componentId);
    EXPECT_EQ(block.rowRequest->list[1].compId, DteInvalidIdMarker);
    EXPECT_EQ(listOf(cmd.IntendedList()), std::vector<std::uint32_t>{0x102});
    DteFreeRequestBlock(&block, kDteFreeAllMembers);
    DteFreeTelCommands(rows, 1);
}

TEST_F(CommandClasses, GetMultipleWithoutRowRequestBuildsOneAndKeepsTheBlocksLists)
{
    DteRequestBlock block;
    block.target = handle;
    block.componentId = componentId;
    block.groupId = kPortGroup;
    block.keyList = keys({2});
    block.attributeIds = DteAllocAttributeIds(1);
    block.attributeIds->list[0] = 2;
    Dmi2GetMultipleCmd cmd(&block);
    ASSERT_EQ(cmd.status, 0u);
    std::uint32_t size = 0;
    char text[64] = {};
    EXPECT_EQ(cmd.ReadString(&size, text), kDteSuccess);
    EXPECT_STREQ(text, "beta");
    ASSERT_NE(block.keyList, nullptr);
    EXPECT_EQ(block.keyList->list[0].data.value.integer, 2) << "the key list stays the block's";
    EXPECT_EQ(block.attributeIds->list[0], 2u);
    DteFreeRequestBlock(&block, kDteFreeAllMembers);

    DteRequestBlock failing;
    failing.target = DteInvalidIdMarker;
    Dmi2GetMultipleCmd failed(&failing);
    std::uint32_t word = 0;
    EXPECT_EQ(failed.ReadValue32(&word), 0x60000526u);
    EXPECT_EQ(failed.ReadValue32(nullptr), 0x60000704u);
}

TEST_F(CommandClasses, UnlistedFileTypeIsOneTheServiceProviderDoesNotListOrNothingIsSent)
{
    DteTelCommand* r = record(0x4001, 0, 0, 0x218);
    r->files = DteAllocFileDataList(1);
    r->files->list[0].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&r->files->list[0].fileData, mifPath.c_str());
    DteRequestBlock block;
    block.target = handle;
    block.files = DteAllocFileDataList(1);
    DteCopyFileDataList(block.files, r->files);
    {
        Dmi2AddComponentCmd cmd(&block, r);
        EXPECT_EQ(block.files->list[0].fileType, 4u) << "dmispd lists MIF names and contents only";
        EXPECT_EQ(cmd.status, static_cast<std::uint32_t>(DMIERR_FILE_TYPE_NOT_SUPPORTED));
    }
    // A Service Provider that cannot name its file types: no unlisted type can be chosen, and the
    // command is not sent with a type that is no file type.
    block.files->list[0].fileType = DMI_MIF_FILE_NAME;
    block.target = DteInvalidIdMarker;
    Dmi2AddComponentCmd none(&block, r);
    EXPECT_EQ(block.files->list[0].fileType, static_cast<std::uint32_t>(DMI_MIF_FILE_NAME));
    EXPECT_EQ(none.status, kDteNoUnlistedFileType);
    DteFreeRequestBlock(&block, kDteFreeAllMembers);
    DteFreeTelCommands(r, 1);
}

TEST_F(CommandClasses, AStepWithoutACommandClassIsAnErrorNotAnExecutedCommand)
{
    DteTelCommand* version = record(0x1003, 0);
    DteTelCommand* unknown = record(0x3999, 0);
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf({version, unknown}), lines));
    EXPECT_EQ(sink.lastProgress(kDteProgressExecuted), 1) << "only DmiGetVersion was executed";
    EXPECT_EQ(sink.lastProgress(kDteProgressLogged), 2);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  !!ERROR!!  Command code 0x3999 is no DMI command the engine knows: nothing was sent."),
              lines.end());
}

}  // namespace
