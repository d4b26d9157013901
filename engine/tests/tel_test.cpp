// TELs and their steps: operations on steps, wrong handles, counts, command records (defaults,
// deep copies, steps from wizard records), the viewer, and key value lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "tel/tel_command.h"

namespace {

using namespace dte_status;

// A step of n records whose first record is named `label`.
DteTelStep* makeStep(const char* label, std::uint16_t n = 1, std::uint16_t repeat = 1)
{
    DteTelCommand* records = DteInitTelCommands(nullptr, n);
    // The text is duplicated because the record owns its strings and they are freed with it.
    records[0].componentName = strdup(label);
    records[0].repeat = repeat;
    records[0].command = 0x1003;
    // The step takes over the array, so freeing the step or its TEL also disposes of the records.
    return DteNewTelStep(records);
}

DteHandle makeTel(const std::vector<std::string>& labels)
{
    const DteHandle tel = DteCreateTel();
    for (const std::string& label : labels) {
        // Keys count up from 1 in a new TEL, so the labels a, b, c get the keys 1, 2, 3 that the
        // case table relies on.
        EXPECT_EQ(DteHandleAppend(tel, DteHandleNextKey(tel), makeStep(label.c_str())), kDteSuccess);
    }
    return tel;
}

// The two lists run in parallel: keys[i] is the key of the step labelled labels[i].
struct Walk {
    std::vector<std::string> labels;
    std::vector<std::uint32_t> keys;
};

Walk walk(DteHandle tel)
{
    Walk w;
    std::uint32_t key = 0;
    // key is the cursor: DteHandleFirst sets it, and DteHandleNext reads it to find its place and
    // then moves it on. A null result ends the walk.
    for (void* data = DteHandleFirst(tel, &key); data != nullptr; data = DteHandleNext(tel, &key)) {
        w.labels.emplace_back(static_cast<DteTelStep*>(data)->commands[0].componentName);
        w.keys.push_back(key);
    }
    return w;
}

enum class Op { MergeAtEnd, MergeBefore, MoveBefore, MoveToEnd, Remove };

// One row of the table. The merge rows leave key at 0, as a merge names no single step of its own.
struct TelCase {
    const char* name;
    Op op;
    std::uint32_t key;     // the step key the operation names (move, remove)
    std::uint32_t before;  // the before key
    DteStatus status;
    std::vector<std::string> labels;
    std::vector<std::uint32_t> keys;  // empty: not checked
};

class TelOperations : public ::testing::TestWithParam<TelCase> {};

TEST_P(TelOperations, StepsEndInTheExpectedOrder)
{
    const TelCase& c = GetParam();
    const DteHandle tel = makeTel({"a", "b", "c"});
    const DteHandle other = makeTel({"x", "y"});
    DteStatus status = 0;
    switch (c.op) {
    case Op::MergeAtEnd:
    case Op::MergeBefore:
        status = DteMergeTelSteps(tel, &other, c.before);
        break;
    case Op::MoveBefore:
    case Op::MoveToEnd:
        status = DteMoveTelStep(tel, c.key, c.before);
        break;
    case Op::Remove: {
        auto* step = static_cast<DteTelStep*>(DteHandleFind(tel, c.key));
        status = DteRemoveTelStep(tel, c.key);
        if (status == kDteSuccess) {
            DteFreeTelStep(step);  // a removed step stays with the caller
        }
        break;
    }
    }
    EXPECT_EQ(status, c.status);
    const Walk w = walk(tel);
    EXPECT_EQ(w.labels, c.labels);
    if (!c.keys.empty()) {
        EXPECT_EQ(w.keys, c.keys);
    }
    if (status == kDteSuccess && (c.op == Op::MergeAtEnd || c.op == Op::MergeBefore)) {
        EXPECT_EQ(DteHandleCount(other), 0u) << "the other TEL stays, empty";
        EXPECT_EQ(DteGetHandleType(other), dte_handle_type::kTel);
    }
    EXPECT_EQ(DteDestroyTel(tel), kDteSuccess);
    EXPECT_EQ(DteDestroyTel(other), kDteSuccess);
}

// The keys show the difference between the operations. A merge numbers all steps anew: inserting x
// and y before key 2 gives a, x, y, b, c with keys 1 to 5, so b changes from 2 to 4. Moves and
// removals keep each step's key: moving 3 before 2 gives the keys 1, 3, 2, and removing 2 leaves 1
// and 3.
INSTANTIATE_TEST_SUITE_P(
    Table, TelOperations,
    ::testing::Values(
        TelCase{"MergeAtEnd", Op::MergeAtEnd, 0, 0, kDteSuccess, {"a", "b", "c", "x", "y"}, {1, 2, 3, 4, 5}},
        TelCase{"InsertBeforeSelection", Op::MergeBefore, 0, 2, kDteSuccess, {"a", "x", "y", "b", "c"}, {1, 2, 3, 4, 5}},
        TelCase{"InsertBeforeFirst", Op::MergeBefore, 0, 1, kDteSuccess, {"x", "y", "a", "b", "c"}, {1, 2, 3, 4, 5}},
        TelCase{"InsertBeforeUnknownStep", Op::MergeBefore, 0, 9, kCellNotFound, {"a", "b", "c"}, {1, 2, 3}},
        TelCase{"MoveUp", Op::MoveBefore, 3, 2, kDteSuccess, {"a", "c", "b"}, {1, 3, 2}},
        TelCase{"MoveFirstToEnd", Op::MoveToEnd, 1, 0, kDteSuccess, {"b", "c", "a"}, {2, 3, 1}},
        TelCase{"MoveUnknown", Op::MoveBefore, 7, 1, kCellNotFound, {"a", "b", "c"}, {1, 2, 3}},
        TelCase{"RemoveMiddle", Op::Remove, 2, 0, kDteSuccess, {"a", "c"}, {1, 3}},
        TelCase{"RemoveUnknown", Op::Remove, 5, 0, kCellNotFound, {"a", "b", "c"}, {1, 2, 3}}),
    [](const ::testing::TestParamInfo<TelCase>& info) { return info.param.name; });

// Passes a wizard list where a TEL is required, and the other way round. Which status comes back
// depends on the call: destroying a TEL or adding a step reports kNotATestScript, the other calls
// kNotATelOrWizardList.
TEST(Tel, WrongHandleTypesChangeNothing)
{
    const DteHandle tel = makeTel({"a"});
    const DteHandle list = DteCreateHandle(dte_handle_type::kWizardCommands);
    EXPECT_EQ(DteMergeTelSteps(tel, &list, 0), kNotATelOrWizardList);
    EXPECT_EQ(DteMergeTelSteps(tel, nullptr, 0), kNotATelOrWizardList);
    EXPECT_EQ(DteMoveTelStep(list, 1, 0), kNotATelOrWizardList);
    EXPECT_EQ(DteRemoveTelStep(list, 1), kNotATelOrWizardList);
    std::uint32_t total = 99;
    EXPECT_EQ(DteCountTelCommands(list, &total), kNotATelOrWizardList);
    EXPECT_EQ(DteDestroyTel(list), kNotATestScript);
    EXPECT_EQ(DteFreeCommandList(tel), kNotATelOrWizardList);
    // The key starts at 5, so the 0 checked below shows that a refused call clears it.
    DteAddTelStepRecord add{list, list, 5};
    EXPECT_EQ(DteAddTelStep(&add), kNotATestScript);
    EXPECT_EQ(add.stepKey, 0u);
    EXPECT_EQ(walk(tel).labels, std::vector<std::string>{"a"});
    // DteDestroyTel refused this handle above, so the list still exists and needs the call that
    // matches its type.
    EXPECT_EQ(DteFreeCommandList(list), kDteSuccess);
    EXPECT_EQ(DteDestroyTel(tel), kDteSuccess);
    EXPECT_EQ(DteDestroyTel(tel), kNotATestScript) << "a destroyed TEL is no TEL";
}

TEST(Tel, RemovedStepStaysWithTheCaller)
{
    const DteHandle tel = makeTel({"a", "b"});
    DteTelStep* step = nullptr;
    ASSERT_EQ(DteRemoveTelStep(tel, 1, &step), kDteSuccess);
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->commands[0].componentName, "a");
    DteFreeTelStep(step);

    // Without the out pointer the step the caller found is still its own, whole.
    auto* found = static_cast<DteTelStep*>(DteHandleFind(tel, 2));
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(DteRemoveTelStep(tel, 2), kDteSuccess);
    EXPECT_EQ(DteHandleCount(tel), 0u);
    EXPECT_STREQ(found->commands[0].componentName, "b");
    DteFreeTelStep(found);
    DteDestroyTel(tel);
}

TEST(Tel, CountSumsTheFirstRecordsRepeats)
{
    const DteHandle tel = DteCreateTel();
    for (std::uint16_t repeat : {2, 1, 3}) {
        DteHandleAppend(tel, DteHandleNextKey(tel), makeStep("s", 2, repeat));
    }
    std::uint32_t total = 0;
    EXPECT_EQ(DteCountTelCommands(tel, &total), kDteSuccess);
    // 2 + 1 + 3 from the first record of each step; the second records keep the default repeat of
    // 0.
    EXPECT_EQ(total, 6u);
    DteDestroyTel(tel);
}

TEST(TelCommands, InitGivesEveryRecordTheDefaults)
{
    DteTelCommand* records = DteInitTelCommands(nullptr, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].tag, 20u);
        // The array length is written into every record, not just the first one.
        EXPECT_EQ(records[i].count, 3);
        EXPECT_EQ(records[i].repeat, 0);
        EXPECT_EQ(records[i].row, 1u);
        EXPECT_EQ(records[i].rowAtCreation, 1u);
        EXPECT_EQ(records[i].command, 0u);
        EXPECT_EQ(records[i].values, nullptr);
    }
    DteFreeTelCommands(records, 1);
}

// A record that owns one of everything.
DteTelCommand* fullRecord()
{
    DteTelCommand* r = DteNewTelCommand();
    r->componentPath = strdup("/mifs/orva.mif");
    r->componentName = strdup("Orva");
    r->secondText = strdup("second");
    r->classOrLanguage = strdup("en|US|iso8859-1");
    // One string and one integer, so a copy has to handle a value behind a pointer as well as one
    // stored in place.
    r->values = DteAllocAttributeValues(2);
    r->values->list[0].id = 3;
    r->values->list[0].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&r->values->list[0].data.value.str, "label");
    r->values->list[1].id = 4;
    r->values->list[1].data.type = DMI_DATATYPE_INTEGER;
    r->values->list[1].data.value.integer = -5;
    r->keyList = new DteKeyValueList(2, 3, 0);
    // The value list has to be given its size before its entries can be filled in.
    r->keyList->SetCount(1);
    r->keyList->values->list[0].id = 1;
    r->keyList->values->list[0].data.type = DMI_DATATYPE_COUNTER;
    r->keyList->values->list[0].data.value.counter = 8;
    r->files = DteAllocFileDataList(1);
    r->files->list[0].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&r->files->list[0].fileData, "orva.mif");
    // The plain numbers all differ from the defaults of a new record, so a field left out by the
    // copy would show.
    r->command = 0x3002;
    r->userIntendedError = 0x104;
    r->row = 4;
    return r;
}

TEST(TelCommands, CopyIsDeepAndOutlivesItsSource)
{
    DteTelCommand* source = fullRecord();
    DteTelCommand* copy = DteNewTelCommand();
    copy->componentName = strdup("replaced");  // the target's own texts are freed first
    ASSERT_EQ(DteCopyTelCommand(copy, source), 1);
    // Different addresses show that nothing owned is shared, which is what allows the two records
    // to be freed separately.
    EXPECT_NE(copy->componentPath, source->componentPath);
    EXPECT_NE(copy->values, source->values);
    EXPECT_NE(copy->keyList, source->keyList);
    EXPECT_NE(copy->files, source->files);
    // The source goes before the contents are compared, so the checks below can only pass on data
    // that the copy owns itself.
    DteFreeTelCommands(source, 1);

    EXPECT_STREQ(copy->componentPath, "/mifs/orva.mif");
    EXPECT_STREQ(copy->componentName, "Orva");
    EXPECT_STREQ(copy->secondText, "second");
    EXPECT_STREQ(copy->classOrLanguage, "en|US|iso8859-1");
    ASSERT_EQ(copy->values->count, 2u);
    EXPECT_EQ(DteDmiStringEqualsText("label", copy->values->list[0].data.value.str, 1), 1);
    EXPECT_EQ(copy->values->list[1].data.value.integer, -5);
    EXPECT_EQ(copy->keyList->componentId, 2u);
    EXPECT_EQ(copy->keyList->values->list[0].data.value.counter, 8u);
    EXPECT_EQ(DteDmiStringEqualsText("orva.mif", copy->files->list[0].fileData, 1), 1);
    EXPECT_EQ(copy->command, 0x3002u);
    EXPECT_EQ(copy->userIntendedError, 0x104u);
    EXPECT_EQ(copy->row, 4u);
    DteFreeTelCommands(copy, 1);
}

// Three wizard records become a single step with three records, appended after the existing step.
TEST(TelCommands, StepFromThreeWizardRecords)
{
    const DteHandle tel = makeTel({"first"});
    const DteHandle wizard = DteCreateHandle(dte_handle_type::kWizardCommands);
    for (std::uint32_t i = 0; i < 3; ++i) {
        DteTelCommand* r = DteNewTelCommand();
        r->command = 0x3003;
        // Group and row differ for each record, so a wrong order or a record copied twice would be
        // noticed.
        r->groupId = 10 + i;
        r->row = 5 + i;
        r->repeat = 2;
        DteHandleAppend(wizard, i + 1, r);
    }
    DteAddTelStepRecord add{tel, wizard, 0};
    ASSERT_EQ(DteAddTelStep(&add), kDteSuccess);
    // The call reports the new step's key here: 2, because "first" already has key 1.
    EXPECT_EQ(add.stepKey, 2u);
    auto* step = static_cast<DteTelStep*>(DteHandleFind(tel, add.stepKey));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->state, 5u);
    EXPECT_EQ(step->issued, 0);
    // In a step built this way only the first record holds the count and the others have 0, unlike
    // the arrays from DteInitTelCommands.
    EXPECT_EQ(step->commands[0].count, 3);
    EXPECT_EQ(step->commands[1].count, 0);
    EXPECT_EQ(step->commands[2].count, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(step->commands[i].groupId, 10u + i);
        // rowAtCreation is taken from the wizard record's row, here 5, 6 and 7.
        EXPECT_EQ(step->commands[i].rowAtCreation, 5u + i);
    }
    // The step holds copies, so the wizard list and the TEL are freed independently at the end.
    EXPECT_EQ(DteHandleCount(wizard), 3u) << "the wizard list keeps its records";

    // An empty wizard list adds no step.
    const DteHandle empty = DteCreateHandle(dte_handle_type::kWizardCommands);
    // The 9 has to be overwritten with 0, the sign that no step was added even though the status
    // is success.
    DteAddTelStepRecord none{tel, empty, 9};
    EXPECT_EQ(DteAddTelStep(&none), kDteSuccess);
    EXPECT_EQ(none.stepKey, 0u);
    EXPECT_EQ(DteHandleCount(tel), 2u);

    EXPECT_EQ(DteFreeCommandList(wizard), kDteSuccess);
    EXPECT_EQ(DteFreeCommandList(empty), kDteSuccess);
    EXPECT_EQ(DteDestroyTel(tel), kDteSuccess);
}

TEST(TelViewer, WalksStepsAndCopiesTheIndexedRecord)
{
    const DteHandle tel = DteCreateTel();
    DteTelStep* two = makeStep("multi", 2);
    two->commands[1].groupId = 42;
    DteHandleAppend(tel, DteHandleNextKey(tel), makeStep("single"));
    DteHandleAppend(tel, DteHandleNextKey(tel), two);

    // The request block serves as the cursor: target is the TEL, row the index of the record
    // inside a step, and cursorKey the key of the current step.
    DteRequestBlock cursor;
    cursor.target = tel;
    cursor.row = 0;
    const DteTelCommand* first = DteFirstTelCommand(&cursor);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->componentName, "single");
    EXPECT_EQ(cursor.cursorKey, 1u);
    const DteTelCommand* next = DteNextTelCommand(&cursor);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->componentName, "multi");
    EXPECT_EQ(next->count, 2) << "the copy keeps the step's record count";
    EXPECT_EQ(cursor.cursorKey, 2u);

    // DteGetTelCommand stays on the current step, key 2, and row alone chooses the record.
    cursor.row = 1;
    const DteTelCommand* second = DteGetTelCommand(&cursor);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->groupId, 42u);
    // The step has two records, so 0 and 1 are the valid indexes.
    cursor.row = 2;
    EXPECT_EQ(DteGetTelCommand(&cursor), nullptr) << "an index at the step's count has no record";
    // Back to a valid index, so the null result comes from running out of steps. The cursor key
    // then returns to 0.
    cursor.row = 0;
    EXPECT_EQ(DteNextTelCommand(&cursor), nullptr);
    EXPECT_EQ(cursor.cursorKey, 0u);

    // The TEL is still held in the local variable, so the cursor can be pointed at another handle.
    cursor.target = DteCreateHandle(dte_handle_type::kWizardCommands);
    EXPECT_EQ(DteFirstTelCommand(&cursor), nullptr) << "not a TEL";
    DteFreeCommandList(cursor.target);
    DteFreeViewerCopy();
    DteDestroyTel(tel);
}

// Key lists.

bool lookUpKeys(DteHandle database, DmiId component, DmiId group, std::vector<DmiId>& keys)
{
    // Stands in for the database and knows one group only. The ids come back as 3, 1, deliberately
    // not ascending, so that the order of the filled list reveals where it came from.
    if (database != 77 || component != 2 || group != 3) {
        return false;
    }
    keys = {3, 1};
    return true;
}

TEST(KeyValueList, FillTakesTheKeysInKeyOrder)
{
    DteSetGroupKeyIdsLookup(&lookUpKeys);
    DmiAttributeValues* source = DteAllocAttributeValues(4);
    // The values are 100 to 103 in this order. Key 3 therefore gets 101, id 2 is no key and is
    // dropped, and id 1 occurs twice, where the later entry with 103 wins over 100.
    const DmiId ids[] = {1, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        source->list[i].id = ids[i];
        source->list[i].data.type = DMI_DATATYPE_INTEGER;
        source->list[i].data.value.integer = 100 + i;
    }
    DteKeyValueList keys(2, 3, 77);
    keys.FillFromDatabase(source);
    ASSERT_NE(keys.values, nullptr);
    ASSERT_EQ(keys.values->count, 2u);
    EXPECT_EQ(keys.values->list[0].id, 3u);
    EXPECT_EQ(keys.values->list[0].data.value.integer, 101);
    EXPECT_EQ(keys.values->list[1].id, 1u);
    EXPECT_EQ(keys.values->list[1].data.value.integer, 103);

    // The lookup returns false for group 9, so the list stays without values.
    DteKeyValueList missing(2, 9, 77);
    missing.FillFromDatabase(source);
    EXPECT_EQ(missing.values, nullptr) << "a group not in the database gives no values";
    DteFreeAttributeValues(source, 1);
    // The lookup stays installed beyond this test, so it is removed again.
    DteSetGroupKeyIdsLookup(nullptr);
}

TEST(KeyValueList, ValuePointersAndCopies)
{
    DteKeyValueList keys(1, 2, 0);
    ASSERT_TRUE(keys.SetCount(2));
    keys.values->list[0].data.type = DMI_DATATYPE_COUNTER64;
    // Larger than 32 bits, so a value cut to its low half would read as 2.
    keys.values->list[0].data.value.counter64 = 0x100000002ull;
    keys.values->list[1].data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&keys.values->list[1].data.value.str, "port");
    keys.word = 0xABCD;

    void* const* pointers = keys.GetValuePointers();
    ASSERT_NE(pointers, nullptr);
    EXPECT_EQ(*static_cast<std::uint64_t*>(pointers[0]), 0x100000002ull);
    // A number is reached by its address inside the value list, a string by the DmiString pointer
    // itself.
    EXPECT_EQ(pointers[1], keys.values->list[1].data.value.str);

    // The copy is made after the original has built its pointer array. Taking that array over as
    // it stands would leave the copy pointing into the original's values.
    DteKeyValueList copy(keys);
    EXPECT_EQ(copy.word, 0xABCDu);
    ASSERT_NE(copy.values, keys.values);
    void* const* own = copy.GetValuePointers();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own[1], pointers[1]) << "the copy points into its own values";
    EXPECT_EQ(DteDmiStringEqualsText("port", static_cast<DmiString*>(own[1]), 1), 1);

    // A single entry of unknown type is enough to refuse the whole array, although the second
    // entry is still valid.
    keys.values->list[0].data.type = 4;  // no value kind: no array
    EXPECT_EQ(keys.GetValuePointers(), nullptr);
}

}  // namespace
