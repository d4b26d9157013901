// The TEL display list and the list view's edits on real engine TELs, without any window: the
// lines, and after each edit the engine's step order, the lines, the selection and the detail line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "scripted_boxes.h"
#include "workbench/message_port.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_display_list.h"
#include "workbench/tel_edits.h"

namespace workbench {
namespace {

// Checks that the display list and the engine's TEL agree after steps are deleted, moved or
// merged. Test steps carry a mark in their first record, and the marks are read back twice: from
// the engine's own order and through the step keys held by the display list. The edits take line
// numbers and work on the global CurrentTel, so the list has to be rebuilt from that TEL before an
// edit. The outcome they return tells what to select and what the detail line becomes.
constexpr DteCommandCode kGetVersion = 0x1003;
constexpr DteCommandCode kGetAttribute = 0x3001;
constexpr DteCommandCode kListComponents = 0x2001;

// A step of `records` records of the command; the first record's repeat is the step's mark, so
// the tests can tell steps apart in the engine's order.
void addStep(DteHandle tel, DteCommandCode command, std::uint16_t mark, std::uint16_t records = 1) {
    DteTelCommand* array = DteInitTelCommands(nullptr, records);
    for (std::uint16_t i = 0; i < records; ++i) array[i].command = command;
    // Only the first record gets the mark, because engineMarks and displayMarks read commands[0].
    array[0].repeat = mark;
    ASSERT_EQ(DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(array)), kDteSuccess);
}

// Marks have to fit in 16 bits. The caller owns the returned TEL, until it is destroyed or handed
// to mergeNewSteps.
DteHandle telOfMarks(std::initializer_list<int> marks) {
    const DteHandle tel = DteCreateTel();
    for (int m : marks) addStep(tel, kGetVersion, static_cast<std::uint16_t>(m));
    return tel;
}

// The steps' marks in the engine's order.
std::vector<int> engineMarks(DteHandle tel) {
    std::vector<int> out;
    std::uint32_t key = 0;
    for (void* d = DteHandleFirst(tel, &key); d; d = DteHandleNext(tel, &key)) {
        out.push_back(static_cast<DteTelStep*>(d)->commands[0].repeat);
    }
    return out;
}

// The marks in the display list's order, found through each entry's step key.
std::vector<int> displayMarks() {
    std::vector<int> out;
    for (const TelDisplayEntry& e : telDisplayList().entries()) {
        // Going through the key catches an entry that points at the wrong step. The line texts
        // could not show this, as the steps made by telOfMarks share one command.
        out.push_back(static_cast<DteTelStep*>(DteHandleFind(e.tel, e.stepKey))->commands[0].repeat);
    }
    return out;
}

class TelEdits : public ::testing::Test {
protected:
    // Starts with no global state from an earlier test, and sends message boxes to boxes_, where a
    // test can count and read them.
    void SetUp() override {
        resetShellGlobals();
        ClearTelDisplayList();
        setMessageBoxPort(&boxes_);
    }
    void TearDown() override {
        // The TEL is destroyed while CurrentTel still holds its handle, before the globals are
        // reset; 0 means there is none. The box port is cleared because boxes_ ends with the
        // fixture.
        if (CurrentTel) DteDestroyTel(CurrentTel);
        ClearTelDisplayList();
        resetShellGlobals();
        setMessageBoxPort(nullptr);
    }
    // Overwrites CurrentTel, so a test that runs several cases destroys the previous TEL before
    // calling it again.
    void session(std::initializer_list<int> marks) {
        CurrentTel = telOfMarks(marks);
        RebuildTelDisplayList(CurrentTel);
    }
    test::ScriptedBoxes boxes_;
};

TEST_F(TelEdits, LinesNameTheFirstRecordsCommandAndCountRecords) {
    CurrentTel = DteCreateTel();
    addStep(CurrentTel, kGetAttribute, 1, 3);
    addStep(CurrentTel, kGetVersion, 2);
    addStep(CurrentTel, kListComponents, 3, 2);
    // A command code without a name gives "Invalid Cmd" rather than an empty line.
    addStep(CurrentTel, 0x7777, 4);
    RebuildTelDisplayList(CurrentTel);
    std::vector<std::string> lines;
    for (const TelDisplayEntry& e : telDisplayList().entries()) {
        lines.push_back(e.text);
        EXPECT_EQ(e.tel, CurrentTel);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"DmiGetAttribute(3)", "DmiGetVersion", "DmiListComponents(2)",
                                               "Invalid Cmd"}));
    EXPECT_EQ(displayMarks(), (std::vector<int>{1, 2, 3, 4}));
    ClearTelDisplayList();
    EXPECT_TRUE(telDisplayList().empty());

    // The count as the record says it, however many digits it has.
    const std::pair<std::uint16_t, const char*> counts[] = {
        {0, "DmiGetVersion"}, {1, "DmiGetVersion"}, {10, "DmiGetVersion(10)"}, {65535, "DmiGetVersion(65535)"}};
    // Counts of 0 and 1 both leave the number out; 65535 is the largest a 16-bit count can hold.
    for (const auto& [count, text] : counts) {
        DteTelCommand record;
        record.command = kGetVersion;
        record.count = count;
        EXPECT_EQ(telStepText(record), text) << count;
    }
}

TEST_F(TelEdits, DeleteSelectsTheStepThatFollowedOrTheNewLastLine) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        std::vector<int> marksAfter;
        std::vector<int> selectionAfter;
    };
    const Case cases[] = {
        {"middle lines: the step after the last one deleted", {1, 2}, {10, 13, 14}, {1}},
        {"lines apart", {0, 3}, {11, 12, 14}, {2}},
        {"the last line: the new last line", {4}, {10, 11, 12, 13}, {3}},
        {"a block ending at the last line", {2, 3, 4}, {10, 11}, {1}},
    };
    for (const Case& c : cases) {
        session({10, 11, 12, 13, 14});
        const TelEditOutcome out = deleteSteps(c.selected);
        EXPECT_TRUE(out.modified) << c.what;
        EXPECT_EQ(engineMarks(CurrentTel), c.marksAfter) << c.what;
        EXPECT_EQ(displayMarks(), c.marksAfter) << c.what;
        EXPECT_EQ(out.selection, c.selectionAfter) << c.what;
        EXPECT_EQ(out.detailLine, c.selectionAfter.front()) << c.what;
        DteDestroyTel(CurrentTel);
        CurrentTel = 0;
    }
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(TelEdits, DeletingEveryLineDestroysTheTel) {
    session({1, 2});
    // The handle is copied first, since deleteSteps sets CurrentTel to 0 when no step is left.
    const DteHandle tel = CurrentTel;
    const TelEditOutcome out = deleteSteps({0, 1});
    EXPECT_TRUE(out.modified);
    EXPECT_EQ(CurrentTel, 0u);
    EXPECT_EQ(DteGetHandleType(tel), dte_handle_type::kNone);  // the handle is gone
    EXPECT_TRUE(telDisplayList().empty());
    EXPECT_TRUE(out.selection.empty());
    EXPECT_EQ(out.detailLine, kDetailClear);
}

TEST_F(TelEdits, MovesKeepTheSelectedStepsSelected) {
    struct Case {
        const char* what;
        bool up;
        std::vector<int> selected;
        std::vector<int> marksAfter;
        std::vector<int> selectionAfter;
    };
    const Case cases[] = {
        {"one step up", true, {2}, {10, 12, 11, 13, 14}, {1}},
        {"a block up", true, {2, 3}, {10, 12, 13, 11, 14}, {1, 2}},
        {"steps apart up", true, {1, 4}, {11, 10, 12, 14, 13}, {0, 3}},
        {"line 0 does not move up", true, {0, 2}, {10, 11, 12, 13, 14}, {}},
        {"one step down", false, {1}, {10, 12, 11, 13, 14}, {2}},
        {"a block down", false, {1, 2}, {10, 13, 11, 12, 14}, {2, 3}},
        {"down to the end", false, {3}, {10, 11, 12, 14, 13}, {4}},
        {"the last line does not move down", false, {2, 4}, {10, 11, 12, 13, 14}, {}},
    };
    for (const Case& c : cases) {
        session({10, 11, 12, 13, 14});
        const TelEditOutcome out = c.up ? moveStepsUp(c.selected) : moveStepsDown(c.selected);
        // An empty selectionAfter marks the refused moves, so it also tells whether a change is
        // expected.
        EXPECT_EQ(out.modified, !c.selectionAfter.empty()) << c.what;
        EXPECT_EQ(engineMarks(CurrentTel), c.marksAfter) << c.what;
        EXPECT_EQ(displayMarks(), c.marksAfter) << c.what;
        EXPECT_EQ(out.selection, c.selectionAfter) << c.what;
        EXPECT_EQ(out.detailLine, kDetailKeep) << c.what;
        DteDestroyTel(CurrentTel);
        CurrentTel = 0;
    }
}

TEST_F(TelEdits, NewStepsGoToTheEndOrBeforeTheSelection) {
    // Three new steps before a selection of lines 2 and 5 leave lines 5 and 8 selected.
    session({10, 11, 12, 13, 14, 15});
    DteHandle added = telOfMarks({1, 2, 3});
    // With true the steps go in before the first selected line, here 2. Both selected lines lie
    // behind that point and shift by three, so 2 and 5 become 5 and 8, still marks 12 and 15.
    TelEditOutcome out = mergeNewSteps(added, {2, 5}, true);
    EXPECT_TRUE(out.modified);
    EXPECT_EQ(engineMarks(CurrentTel), (std::vector<int>{10, 11, 1, 2, 3, 12, 13, 14, 15}));
    EXPECT_EQ(displayMarks(), engineMarks(CurrentTel));
    EXPECT_EQ(out.selection, (std::vector<int>{5, 8}));
    EXPECT_EQ(out.detailLine, kDetailClear);
    EXPECT_EQ(DteGetHandleType(added), dte_handle_type::kNone);  // the emptied TEL is gone

    added = telOfMarks({7});
    out = mergeNewSteps(added, {4}, false);
    EXPECT_EQ(engineMarks(CurrentTel), (std::vector<int>{10, 11, 1, 2, 3, 12, 13, 14, 15, 7}));
    EXPECT_EQ(out.selection, (std::vector<int>{4}));
    EXPECT_EQ(out.detailLine, 4);
    EXPECT_TRUE(boxes_.shown.empty());

    // A failing merge (nothing to merge) shows the engine's error and changes nothing.
    added = DteCreateTel();
    out = mergeNewSteps(added, {0}, false);
    EXPECT_FALSE(out.modified);
    // Ten steps are the six of the session, the three inserted and the one appended.
    EXPECT_EQ(engineMarks(CurrentTel).size(), 10u);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Error in the DTE engine") << boxes_.shown[0].text;
    // The added TEL is destroyed even when the merge fails, so a caller must not use its handle
    // afterwards.
    EXPECT_EQ(DteGetHandleType(added), dte_handle_type::kNone);
}

TEST_F(TelEdits, EditsAreRefusedWhileATelRuns) {
    session({1, 2});
    EXPECT_TRUE(TelEditAllowed());
    // A nonzero TestRunning is enough for the refusal. The test asks only TelEditAllowed and calls
    // no edit function.
    TestRunning = 1;
    EXPECT_FALSE(TelEditAllowed());
    TestRunning = 0;
}

}  // namespace
}  // namespace workbench
