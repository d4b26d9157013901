// Keyed attribute and row commands through TEL runs against a real dmispd: each command goes to
// the row its keys name (never silently to the first row), sets change the Service Provider and
// the internal database, and added and deleted rows are mirrored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmds_fixture_engine.h"
#include "connections/connection.h"
#include "database/database.h"
#include "engine/dte_handle.h"
#include "dmi/dmistruct.h"
#include "engine/dte_key_values.h"

namespace {

using namespace enginetest;

// The tests attach keys from rows of the internal database to records, run them as a TEL and
// compare up to three views of the result: the log, the Service Provider's values and the internal
// database's values. blocksOf cuts the log into one block per command, and outputOf narrows a
// block to the answer. A command on several rows is one array of records whose first record
// carries the count. Rows are named in three ways: keyedTo counts from 0, the database readers
// count from 1, and the Service Provider readers take the value of Index.
constexpr DteCommandCode kGetAttribute = 0x3001;
constexpr DteCommandCode kSetAttribute = 0x3002;
constexpr DteCommandCode kGetMultiple = 0x3003;
constexpr DteCommandCode kSetMultiple = 0x3004;
constexpr DteCommandCode kAddRow = 0x3005;
constexpr DteCommandCode kDeleteRow = 0x3006;

using Block = std::vector<std::string>;

// The log split into command blocks, each from its "Command Name:" line on.
std::vector<Block> blocksOf(const std::vector<std::string>& lines)
{
    std::vector<Block> blocks;
    for (const std::string& line : lines) {
        // rfind with position 0 matches only at the start of the line, so the same words further
        // inside a line open no new block.
        if (line.rfind("Command Name:", 0) == 0) {
            blocks.emplace_back();
        }
        // Lines ahead of the first command belong to no block and are dropped; a log without
        // commands gives an empty list.
        if (!blocks.empty()) {
            blocks.back().push_back(line);
        }
    }
    return blocks;
}

// Equality with the whole line, blanks included, so "      Body: alpha" does not match the same
// text at another indentation.
bool has(const Block& block, const std::string& line) { return std::find(block.begin(), block.end(), line) != block.end(); }

// The lines after "[Service Provider Output]".
Block outputOf(const Block& block)
{
    auto at = std::find(block.begin(), block.end(), "[Service Provider Output]");
    // The heading itself stays as the first line. Without a heading the result is empty, so a
    // check for an expected line fails instead of finding it in the request part.
    return Block(at, block.end());
}

using KeyedCommands = CommandRun;

TEST_F(KeyedCommands, GetAttributeReadsTheRowItsKeysName)
{
    std::vector<DteTelCommand*> steps;
    for (std::uint32_t index = 0; index < 3; ++index) {
        DteTelCommand* r = record(kGetAttribute, kPortGroup, 2);
        keyedTo(r, index);
        steps.push_back(r);
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf(steps), lines));
    const auto blocks = blocksOf(lines);
    // Must end the test on a mismatch, because the loop indexes the blocks by row.
    ASSERT_EQ(blocks.size(), 3u);
    const char* names[] = {"alpha", "beta", "gamma"};
    for (int i = 0; i < 3; ++i) {
        const Block out = outputOf(blocks[i]);
        EXPECT_TRUE(has(out, "  ErrorStatus:  0x0")) << i;
        EXPECT_TRUE(has(out, std::string("      Body: ") + names[i])) << i;
        // The key belongs to the request, so it is looked up in the whole block and not in the
        // output. Row i has Index i + 1; the third block must show 3.
        EXPECT_TRUE(has(blocks[i], "          Value:     " + std::to_string(i + 1))) << "the key sent, row " << i;
    }
}

TEST_F(KeyedCommands, SetAttributeWritesTheRowItsKeysNameAndTheInternalDatabase)
{
    std::vector<DteTelCommand*> steps;
    for (std::uint32_t index = 0; index < 3; ++index) {
        DteTelCommand* r = record(kSetAttribute, kPortGroup, 2);
        keyedTo(r, index);
        // A different text for each row, so that a write to the wrong row, or three writes to the
        // first, cannot pass.
        r->values = oneString(2, ("new-" + std::to_string(index)).c_str());
        steps.push_back(r);
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf(steps), lines));
    for (std::int32_t index = 0; index < 3; ++index) {
        const std::string expected = "new-" + std::to_string(index);
        EXPECT_EQ(spPortName(index + 1), expected);
        // The row number and the Index agree here only because the rows still hold Index 1, 2 and
        // 3 in that order.
        EXPECT_EQ(dbString(kPortGroup, 2, static_cast<std::uint32_t>(index) + 1), expected);
    }
}

TEST_F(KeyedCommands, GetMultipleReadsEachRecordsRow)
{
    // One array of three records is a single step and so a single command; the tests above use
    // three steps of one record instead.
    DteTelCommand* rows = DteInitTelCommands(nullptr, 3);
    for (std::uint32_t index = 0; index < 3; ++index) {
        DteTelCommand* r = record(kGetMultiple, kPortGroup);
        keyedTo(r, index);
        r->values = DteAllocAttributeValues(2);
        // Only the ids are filled in, since a Get Multiple asks for values: 2 is Name and 3 is
        // Speed.
        r->values->list[0].id = 2;
        r->values->list[1].id = 3;
        // The record is freed right after the copy, so the slot in the array must not depend on
        // memory that r owns.
        DteCopyTelCommand(&rows[index], r);
        // Set after the copy, which could otherwise leave r's own count in place. The first record
        // says how many belong to the command, and the others hold 0: 3, 0, 0.
        rows[index].count = index == 0 ? 3 : 0;
        DteFreeTelCommands(r, 1);
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf({rows}), lines));
    const auto blocks = blocksOf(lines);
    ASSERT_EQ(blocks.size(), 1u);
    const Block out = outputOf(blocks[0]);
    EXPECT_TRUE(has(out, "  ErrorStatus:  0x0"));
    EXPECT_TRUE(has(out, "      Count:  3"));
    std::vector<std::string> bodies;
    for (const std::string& line : out) {
        const std::size_t at = line.find("Body: ");
        // The group's class string is logged as a body too and has to be left out. Adding 6 skips
        // "Body: ", and what remains is the Name. Speed is a number and contributes no body line.
        if (at != std::string::npos && line.find("CMDS|Port|001") == std::string::npos) {  // not the class
            bodies.push_back(line.substr(at + 6));
        }
    }
    // Comparing the lists checks the order as well: the answers must stand in the order of the
    // records.
    EXPECT_EQ(bodies, (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

TEST_F(KeyedCommands, SetMultipleWritesEachRecordsRow)
{
    DteTelCommand* rows = DteInitTelCommands(nullptr, 3);
    for (std::uint32_t index = 0; index < 3; ++index) {
        DteTelCommand* r = record(kSetMultiple, kPortGroup);
        keyedTo(r, index);
        // Gives 100, 101 and 102, all different from each other and from the starting speeds 10,
        // 20 and 30.
        r->values = oneNumber(3, DMI_DATATYPE_COUNTER, 100 + index);
        DteCopyTelCommand(&rows[index], r);
        rows[index].count = index == 0 ? 3 : 0;
        DteFreeTelCommands(r, 1);
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf({rows}), lines));
    for (std::int32_t index = 0; index < 3; ++index) {
        EXPECT_EQ(spPortSpeed(index + 1), 100u + static_cast<std::uint32_t>(index));
        EXPECT_EQ(dbNumber(kPortGroup, 3, static_cast<std::uint32_t>(index) + 1), 100 + index);
    }
}

// Reserve and Release change no value on the Service Provider, so the internal database keeps
// its value too; a Set after them still reaches both.
TEST_F(KeyedCommands, ReserveAndReleaseLeaveTheValuesAsTheyAre)
{
    // Mode 1 (reserve) runs before mode 2 (release), in separate TELs, and the same starting
    // values are expected after both.
    for (std::uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        DteTelCommand* one = record(kSetAttribute, kPortGroup, 2);
        keyedTo(one, 0);
        one->setMode = mode;
        one->values = oneString(2, "reserved-only");
        DteTelCommand* many = DteInitTelCommands(nullptr, 2);
        for (std::uint32_t index = 1; index < 3; ++index) {
            DteTelCommand* r = record(kSetMultiple, kPortGroup);
            keyedTo(r, index);
            r->setMode = mode;
            r->values = oneNumber(3, DMI_DATATYPE_COUNTER, 900 + index);
            // The index starts at 1 because the single Set uses the first row. Index 1 goes to
            // slot 0 with count 2, and index 2 goes to slot 1 with count 0.
            DteCopyTelCommand(&many[index - 1], r);
            many[index - 1].count = index == 1 ? 2 : 0;
            DteFreeTelCommands(r, 1);
        }
        std::vector<std::string> lines;
        ASSERT_TRUE(runAndCollect(telOf({one, many}), lines));
        const auto blocks = blocksOf(lines);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_TRUE(has(outputOf(blocks[0]), "  ErrorStatus:  0x0"));
        EXPECT_TRUE(has(outputOf(blocks[1]), "  ErrorStatus:  0x0"));
        // Both commands must report success and still change nothing: "reserved-only", 901 or 902
        // on either side would mean that the mode was ignored there.
        EXPECT_EQ(spPortName(1), "alpha");
        EXPECT_EQ(dbString(kPortGroup, 2, 1), "alpha");
        EXPECT_EQ(spPortSpeed(2), 20u);
        EXPECT_EQ(spPortSpeed(3), 30u);
        EXPECT_EQ(dbNumber(kPortGroup, 3, 2), 20);
        EXPECT_EQ(dbNumber(kPortGroup, 3, 3), 30);
    }
    // setMode is left as record() gives it, so this is an ordinary Set on the row that was
    // reserved and released.
    DteTelCommand* set = record(kSetAttribute, kPortGroup, 2);
    keyedTo(set, 0);
    set->values = oneString(2, "set-after");
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf({set}), lines));
    EXPECT_EQ(spPortName(1), "set-after");
    EXPECT_EQ(dbString(kPortGroup, 2, 1), "set-after");
}

TEST_F(KeyedCommands, AddRowThenDeleteRowChangeTheTableAndAreMirrored)
{
    DteTelCommand* add = record(kAddRow, kPortGroup);
    add->values = DteAllocAttributeValues(3);
    add->values->list[0] = {1, {DMI_DATATYPE_INTEGER, {}}};
    add->values->list[0].data.value.integer = 4;
    add->values->list[1].id = 2;
    add->values->list[1].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&add->values->list[1].data.value.str, "delta");
    add->values->list[2] = {3, {DMI_DATATYPE_COUNTER, {}}};
    add->values->list[2].data.value.counter = 40;
    add->keyList = new DteKeyValueList(componentId, kPortGroup, connection->internalDatabase.load());
    // The key has to repeat the value of attribute 1 in the new row; the Service Provider has a
    // separate error for a key that differs.
    add->keyList->AdoptValues(oneNumber(1, DMI_DATATYPE_INTEGER, 4));
    std::vector<std::string> lines;
    ASSERT_TRUE(runAndCollect(telOf({add}), lines));
    EXPECT_EQ(spPortRows(), 4u);
    EXPECT_EQ(spPortName(4), "delta");
    EXPECT_EQ(dbRowCount(kPortGroup), 4u);
    EXPECT_EQ(dbString(kPortGroup, 2, 4), "delta");
    // The record is read after its run, so the run may neither free nor hand over its keys. A null
    // list ends the test here, before the next line follows it.
    ASSERT_NE(add->keyList->values, nullptr) << "the record keeps its own keys";
    EXPECT_EQ(add->keyList->values->list[0].data.value.integer, 4);

    DteTelCommand* drop = record(kDeleteRow, kPortGroup);
    keyedTo(drop, 1);  // row 2 of the internal database: Index 2, "beta"
    ASSERT_TRUE(runAndCollect(telOf({drop}), lines));
    const auto blocks = blocksOf(lines);
    // The vector still held the log of the first run when it was passed in, so this also relies on
    // runAndCollect not keeping the earlier lines.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(has(outputOf(blocks[0]), "  ErrorStatus:  0x0"));
    EXPECT_EQ(spPortRows(), 3u);
    // The reader gives no value when the Service Provider answers an error, which here shows that
    // Index 2 is gone.
    EXPECT_FALSE(spPortName(2).has_value());
    EXPECT_EQ(spPortName(3), "gamma");
    EXPECT_EQ(dbRowCount(kPortGroup), 3u);
    EXPECT_EQ(dbString(kPortGroup, 2, 1), "alpha");
    // The remaining rows have Index 1, 3 and 4, so from here on a row number no longer equals its
    // Index: row 2 is Index 3.
    EXPECT_EQ(dbString(kPortGroup, 2, 2), "gamma") << "later rows move down";
    EXPECT_EQ(dbString(kPortGroup, 2, 3), "delta");
}

// A command whose keys are not in the internal database is not sent: without them it would reach
// the group's first row and seem to pass.
TEST_F(KeyedCommands, KeyedCommandWithoutItsKeysIsNotSent)
{
    {
        // The inner block ends the write guard before keyedTo and the run use the database.
        DteDbWriteGuard guard(connection->internalDatabase.load());
        DteComponentRecord* c = DteDbComponent(connection->internalDatabase.load(), componentId);
        DteGroupRecord* port = DteDbGroup(c, kPortGroup);
        // The group is taken out of the component's list before it is deleted, so the list never
        // holds a deleted record.
        DteHandleRemove(c->groups, kPortGroup);
        DteDeleteGroupRecord(port);
    }
    DteTelCommand* get = record(kGetAttribute, kPortGroup, 2);
    // Asks for the third row on purpose: an answer of "alpha" could then only come from a request
    // that lost its keys.
    keyedTo(get, 2);
    std::vector<std::string> lines;
    // The run itself must still complete; the unsent command appears in the log as a block of its
    // own.
    ASSERT_TRUE(runAndCollect(telOf({get}), lines));
    const auto blocks = blocksOf(lines);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(has(blocks[0], "  The command was not sent to the Service Provider."));
    EXPECT_FALSE(has(blocks[0], "      Body: alpha"));
}

// The intended error works on the request's copies: the TEL record keeps its keys and values for
// the next iteration and the next run.
TEST_F(KeyedCommands, AddRowIntendedErrorsLeaveTheRecordsKeysAndValues)
{
    // One error for the key's id, one for a key that differs from its value and one for an unknown
    // attribute, so the keys and the values are both put at risk.
    for (std::uint32_t intended : {0x60000913u, 0x60000917u, 0x100u}) {
        DteTelCommand* add = record(kAddRow, kPortGroup, 0, intended);
        add->values = oneNumber(1, DMI_DATATYPE_INTEGER, 4);
        add->keyList = new DteKeyValueList(componentId, kPortGroup, connection->internalDatabase.load());
        add->keyList->AdoptValues(oneNumber(1, DMI_DATATYPE_INTEGER, 4));
        std::vector<std::string> lines;
        ASSERT_TRUE(runAndCollect(telOf({add}), lines));
        SCOPED_TRACE(intended);
        // Id and number are both compared, because an error may replace either of them. A changed
        // record would send the wrong data again in a later iteration, even with no error
        // intended.
        EXPECT_EQ(add->keyList->values->list[0].id, 1u);
        EXPECT_EQ(add->keyList->values->list[0].data.value.integer, 4);
        EXPECT_EQ(add->values->list[0].id, 1u);
        EXPECT_EQ(add->values->list[0].data.value.integer, 4);
    }
}

}  // namespace
