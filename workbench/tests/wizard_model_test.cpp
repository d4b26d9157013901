// The build-a-test-list wizard's model headless, on the engine linked in: the steps of every
// command in every request mode, the row step passed over for a group without keys and Prev
// across it, the late request mode of DmiGetMultiple, the Add loops, the Error box, Done and
// Cancel, and the repairs of Next on the last step, of the records' ownership and of the class
// string that the tester may type.
#include <algorithm>
#include <cstring>
#include <map>

#include "engine/dte.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "wizard_engine_fixture.h"
#include "workbench/dmi_command_codes.h"
#include "workbench/value_texts.h"

namespace workbench::test {
namespace {

using namespace wizard_step;
namespace wc = wizard_control;

// What a tester picks on each step, and the steps the wizard shows on the way.
struct WalkCase {
    // Serves twice: as the line picked on the command step and as the name expected of the
    // finished record's command.
    const char* command;
    const char* mode = nullptr;  // step 3
    // Step codes in the order shown, with the starting step 1 and the last step 14 included. They
    // are not positions: code 3 comes seventh for DmiGetMultiple on a keyed group.
    std::vector<std::uint32_t> steps;
    // The mode expected in the record: 0 for Unique, 1 for First, 2 for Next. Commands that never
    // ask for a mode are expected to carry 1.
    std::uint32_t requestMode = 1;
    const char* group = "Ports";
    const char* attribute = "Frames";
    int rowLine = 1;  // step 6: line 0 is "no key list" (a row for DmiDeleteRow)
    // Set for a group without keys. The titles then jump over a number, so the test checks the row
    // text "N/A" in place of the numbering.
    bool skipsRow = false;
};

class WizardModelTest : public WizardEngineTest {
protected:
    // Walks from the current step to step 14 with the case's picks; the steps shown, in order.
    std::vector<std::uint32_t> walk(WizardModel& w, const WalkCase& c, std::vector<std::string>* titles = nullptr) {
        // The starting step is noted before any Next, so the result has one entry more than there
        // were presses.
        std::vector<std::uint32_t> seen{w.currentStep()};
        if (titles) titles->push_back(w.view().title);
        // The line picked on each list step, and the text typed on each edit step.
        const std::map<std::uint32_t, std::string> lines = {
            {kSystem, connectionName_}, {kCommand, c.command}, {kRequestMode, c.mode ? c.mode : ""},
            {kComponent, "Beta Board"}, {kGroup, c.group}, {kAttribute, c.attribute},
            {kClassString, "WIZ|Ports|001"}, {kFileType, "DMI MIF File Name"}};
        const std::map<std::uint32_t, std::string> typed = {
            {kValue, "12"}, {kFileName, "/data/board.mif"}, {kLanguage, "English|US|iso8859-1"}};
        // The bound only stops a wizard that circles; the longest walk in the table needs seven
        // presses.
        for (int guard = 0; guard < 20 && w.currentStep() != kDone; ++guard) {
            const std::uint32_t step = w.currentStep();
            // Rows are picked by index because their texts contain the component id, which is
            // known only at run time.
            if (step == kRow) {
                chooseLine(w, c.rowLine);
            } else if (lines.count(step) != 0) {
                choose(w, lines.at(step));
            } else if (typed.count(step) != 0) {
                type(w, typed.at(step));
            }
            w.nextStep();
            // A Next that leaves the step unchanged was refused. Stopping here reports it once,
            // where going on would repeat the failure up to the bound.
            if (w.currentStep() == seen.back()) {
                ADD_FAILURE() << c.command << " stays on step " << seen.back();
                break;
            }
            seen.push_back(w.currentStep());
            if (titles) titles->push_back(w.view().title);
        }
        return seen;
    }

    // From the component step of DmiSetAttribute or DmiSetMultiple: the board, its Ports group,
    // the first row and its Label, typed as the text; then Next onto the last step.
    static void setFirstPortLabel(WizardModel& w, const std::string& board, const std::string& text) {
        // The wizard must already stand on the component step; system and command are the caller's
        // part.
        next(w, board);
        next(w, "Ports");
        chooseLine(w, 1);
        w.nextStep();
        nextWithText(w, "Label", text);
        EXPECT_EQ(w.currentStep(), kDone);
    }
};

std::string title(int n) { return "Step " + std::to_string(n) + ":"; }

TEST_F(WizardModelTest, EveryCommandAndRequestModeShowsItsSteps) {
    const std::vector<WalkCase> cases = {
        {"DmiRegister", nullptr, {1, 2, 14}},
        {"DmiUnregister", nullptr, {1, 2, 14}},
        {"DmiGetVersion", nullptr, {1, 2, 14}},
        {"DmiGetConfig", nullptr, {1, 2, 14}},
        {"DmiSetConfig", nullptr, {1, 2, 13, 14}},
        {"DmiListComponents", "Unique", {1, 2, 3, 4, 14}, 0},
        {"DmiListComponents", "First", {1, 2, 3, 14}, 1},
        {"DmiListComponents", "Next", {1, 2, 3, 4, 14}, 2},
        {"DmiListComponentsByClass", "Unique", {1, 2, 3, 4, 9, 6, 14}, 0},
        {"DmiListComponentsByClass", "First", {1, 2, 3, 9, 6, 14}, 1},
        {"DmiListComponentsByClass", "Next", {1, 2, 3, 4, 9, 6, 14}, 2},
        {"DmiListGroups", "Unique", {1, 2, 3, 4, 5, 14}, 0},
        {"DmiListGroups", "First", {1, 2, 3, 4, 14}, 1},
        {"DmiListGroups", "Next", {1, 2, 3, 4, 5, 14}, 2},
        {"DmiListAttributes", "Unique", {1, 2, 3, 4, 5, 7, 14}, 0},
        {"DmiListAttributes", "First", {1, 2, 3, 4, 5, 14}, 1},
        {"DmiListAttributes", "Next", {1, 2, 3, 4, 5, 7, 14}, 2},
        {"DmiListLanguages", nullptr, {1, 2, 4, 14}},
        {"DmiListClassNames", nullptr, {1, 2, 4, 14}},
        {"DmiGetAttribute", nullptr, {1, 2, 4, 5, 6, 7, 14}},
        {"DmiGetAttribute", nullptr, {1, 2, 4, 5, 7, 14}, 1, "Settings", "Level", 1, true},
        {"DmiSetAttribute", nullptr, {1, 2, 4, 5, 6, 7, 10, 14}},
        {"DmiSetAttribute", nullptr, {1, 2, 4, 5, 7, 10, 14}, 1, "Settings", "Level", 1, true},
        {"DmiGetMultiple", "Unique", {1, 2, 4, 5, 6, 7, 3, 14}, 0},
        {"DmiGetMultiple", "First", {1, 2, 4, 5, 6, 7, 3, 14}, 1},
        {"DmiGetMultiple", "Next", {1, 2, 4, 5, 6, 7, 3, 14}, 2},
        {"DmiGetMultiple", "Next", {1, 2, 4, 5, 7, 3, 14}, 2, "Settings", "Level", 1, true},
        {"DmiSetMultiple", nullptr, {1, 2, 4, 5, 6, 7, 10, 14}},
        {"DmiAddRow", nullptr, {1, 2, 4, 5, 14}},
        {"DmiDeleteRow", nullptr, {1, 2, 4, 5, 6, 14}, 1, "Ports", "Frames", 0},
        {"DmiAddComponent", nullptr, {1, 2, 11, 12, 14}},
        {"DmiAddLanguage", nullptr, {1, 2, 4, 11, 12, 14}},
        {"DmiAddGroup", nullptr, {1, 2, 4, 11, 12, 14}},
        {"DmiDeleteComponent", nullptr, {1, 2, 4, 14}},
        {"DmiDeleteLanguage", nullptr, {1, 2, 4, 13, 14}},
        {"DmiDeleteGroup", nullptr, {1, 2, 4, 5, 14}, 1, "Settings"},
    };
    // Counts the TEL's steps over all cases: each case has a new wizard, but they all write to the
    // one TEL of the fixture.
    std::size_t steps = 0;
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.mode ? std::string(" ") + c.mode : "") + " on " + c.group);
        // Queued for every case though only DmiAddRow takes one. The rows left over do no harm, as
        // they are all alike. The key 7 and "new" is in neither table row, so it is not refused as
        // a duplicate.
        host_.rows.push_back({"7", "new", "1", "0x0:0x5"});  // the new row of DmiAddRow
        auto w = newWizard();
        std::vector<std::string> titles;
        EXPECT_EQ(walk(*w, c, &titles), c.steps);
        // The title counts the steps shown, not their codes: the late mode step of DmiGetMultiple
        // has code 3 but reads "Step 7:" on a keyed group.
        for (std::size_t i = 0; !c.skipsRow && i < titles.size(); ++i)
            EXPECT_EQ(titles[i], title(static_cast<int>(i) + 1));
        if (c.skipsRow) {
            EXPECT_EQ(w->view().row, "N/A");
        }
        EXPECT_TRUE(w->view().isEnabled(wc::kDone));
        EXPECT_EQ(w->view().defaultButton, wc::kDone);
        w->done();
        ++steps;
        // Done leads back to the first step, so one wizard can build several TEL steps in a row.
        EXPECT_EQ(w->currentStep(), kSystem);
        EXPECT_EQ(w->view().title, title(1));
        EXPECT_TRUE(w->view().isEnabled(wc::kOk));
        const auto records = telRecords();
        // Exactly one step more than after the case before. The fatal form protects the reads of
        // the last element below.
        ASSERT_EQ(records.size(), steps);
        ASSERT_EQ(records.back().size(), 1u);
        EXPECT_STREQ(DteCommandName(records.back()[0]->command), c.command);
        EXPECT_EQ(records.back()[0]->requestMode, c.requestMode);
    }
    // The streamed text is evaluated only on failure, when there is a first box to read; an empty
    // list never reaches front().
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().caption << ": " << boxes_.shown.front().text;
}

TEST_F(WizardModelTest, PrevAcrossTheSkippedRowStepKeepsTheCountAndTheNextNextShowsTheRow) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiGetAttribute");
    next(*w, "Beta Board");
    EXPECT_EQ(w->view().title, title(4));
    next(*w, "Settings");  // no keys: the row step is passed over
    EXPECT_EQ(w->currentStep(), kAttribute);
    // Only five steps have been shown, but the skipped row step keeps its number 5, so the
    // attribute step is number 6 for every group.
    EXPECT_EQ(w->view().title, title(6));
    EXPECT_EQ(w->view().row, "N/A");
    // Has to step back over two numbers at once, from 6 to 4, as the row step was never shown.
    w->prevStep();
    EXPECT_EQ(w->currentStep(), kGroup);
    EXPECT_EQ(w->view().title, title(4));
    // Positions count from zero, so position 3 goes with the title "Step 4:".
    EXPECT_EQ(w->position(), 3);
    next(*w, "Ports");  // keyed: its rows are offered now
    EXPECT_EQ(w->currentStep(), kRow);
    EXPECT_EQ(w->view().title, title(5));
    chooseLine(*w, 2);
    w->nextStep();
    EXPECT_EQ(w->currentStep(), kAttribute);
    EXPECT_EQ(w->view().title, title(6));
    // Each entry pairs a step code with its position, and the step now shown is not among them.
    // The group step (5) appears once although it was left twice, because Prev took its first
    // entry away.
    EXPECT_EQ(w->history(), (std::vector<WizardHistoryEntry>{{1, 0}, {2, 1}, {4, 2}, {5, 3}, {6, 4}}));
}

TEST_F(WizardModelTest, RowLinesShowKeysAndGetMultipleAsksForItsModeLast) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiGetMultiple");
    next(*w, "Beta Board");
    next(*w, "Ports");
    // The boards were installed in the order Alpha, Beta, Gamma, so index 1 is Beta.
    const DmiId beta = boards_.ids[1];
    char prefix[32];
    // A row line begins with component, group and row number. With component id 3 the first row
    // would read "0x3,0x3,R0: 0x1,alpha".
    std::snprintf(prefix, sizeof prefix, "0x%x,0x3,R", beta);
    // The first key is shown in hexadecimal. The label of 53 characters is cut to 47 and three
    // dots, which makes 50: it ends in "characters, t...".
    EXPECT_EQ(lineTexts(*w), (std::vector<std::string>{
                                 "--- Do not use a keylist for this command ---", std::string(prefix) + "0: 0x1,alpha",
                                 std::string(prefix) + "1: 0x3," + std::string(kLongLabel).substr(0, 47) + "..."}));
    next(*w, std::string(prefix) + "0: 0x1,alpha");
    EXPECT_EQ(lineTexts(*w),
              (std::vector<std::string>{"--- Get all Attributes ---", "Index", "Label", "Frames", "Big"}));
    next(*w, "Big");
    EXPECT_EQ(w->currentStep(), kRequestMode);
    EXPECT_EQ(lineTexts(*w), (std::vector<std::string>{"Unique", "First", "Next"}));
    EXPECT_EQ(w->view().group, "Ports");  // the mode step keeps what was chosen before it
    EXPECT_EQ(w->view().attribute, "Big");
    EXPECT_EQ(w->view().row, std::string(prefix) + "0: 0x1,alpha");
    next(*w, "First");
    EXPECT_EQ(w->currentStep(), kDone);
    w->done();
    const DteTelCommand& r = *telRecords().at(0).at(0);
    EXPECT_EQ(r.requestMode, 1u);
    // Index and Label, the two keys of Ports.
    EXPECT_EQ(r.keyCount, 2u);
    // Counted from zero, like the R0 in the row's line.
    EXPECT_EQ(r.row, 0u);
    EXPECT_EQ(r.flags, kDteFlagKeysFromRow);
    ASSERT_NE(r.values, nullptr);
    ASSERT_EQ(r.values->count, 1u);
    EXPECT_EQ(r.values->list[0].id, 4u);
    EXPECT_EQ(r.values->list[0].data.type, 0u);  // names an attribute, takes no value
}

TEST_F(WizardModelTest, GetMultipleOverThreeComponentsIsOneStepOfThreeRecords) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiGetMultiple");
    const char* boards[] = {"Alpha Board", "Beta Board", "Gamma Board"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(w->currentStep(), kComponent);
        next(*w, boards[i]);
        next(*w, "Settings");
        // The middle component asks for all attributes, so that a record without a value list
        // stands between two that have one.
        next(*w, i == 1 ? "--- Get all Attributes ---" : "Level");
        next(*w, "Unique");
        ASSERT_EQ(w->currentStep(), kDone);
        EXPECT_TRUE(w->view().isEnabled(wc::kAddComp));
        // The last round must not add: its record is taken by Done below, and another addComp
        // would ask for a fourth component.
        if (i < 2) {
            w->addComp();
            EXPECT_EQ(w->view().title, title(3));
            // Only system and command stay in the history, so the next component is again step 3
            // however many were added before.
            EXPECT_EQ(w->history(), (std::vector<WizardHistoryEntry>{{1, 0}, {2, 1}}));
        }
    }
    w->done();
    const auto records = telRecords();
    // One step, not three: the components are gathered in a command list and reach the TEL
    // together.
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[0][i]->componentId, boards_.ids[i]);
        EXPECT_EQ(records[0][i]->command, dmi_command::kGetMultiple);
    }
    // The number of records in the step is read from the first of them, as telRecords does.
    EXPECT_EQ(records[0][0]->count, 3u);
    EXPECT_EQ(records[0][1]->values, nullptr);  // all attributes: no list
    ASSERT_NE(records[0][2]->values, nullptr);
    EXPECT_EQ(records[0][2]->values->count, 1u);
}

TEST_F(WizardModelTest, AddAttrLoopsOfGetMultipleAndSetMultiple) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiGetMultiple");
    next(*w, "Beta Board");
    next(*w, "Settings");
    chooseLine(*w, 0);
    EXPECT_FALSE(w->view().isEnabled(wc::kAddAttr));  // "all attributes" is no attribute to add
    choose(*w, "Level");
    EXPECT_TRUE(w->view().isEnabled(wc::kAddAttr));
    w->addAttr();
    EXPECT_EQ(w->currentStep(), kAttribute);
    EXPECT_EQ(w->view().title, title(6));  // the row step of the group without keys counts
    // Clears the selection, so that Next has no line to go by.
    chooseLine(*w, -1);
    w->nextStep();  // no line, but an attribute was added: accepted
    // "Next" here is the request mode's line, not the button.
    next(*w, "Next");
    w->done();

    // DmiSetMultiple: three attributes with values, the last one by Next.
    w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiSetMultiple");
    next(*w, "Beta Board");
    next(*w, "Settings");
    // The three cover a plain integer, a 64-bit counter and an enumeration, which is typed as its
    // number and not as "Off". A counter is written high half, colon, low half: 0x1:0x2 is 1 *
    // 2^32 + 2 = 0x100000002.
    const std::pair<const char*, const char*> values[] = {{"Level", "9"}, {"Octets", "0x1:0x2"}, {"Mode", "1"}};
    for (int i = 0; i < 3; ++i) {
        next(*w, values[i].first);
        ASSERT_EQ(w->currentStep(), kValue);
        // Checked on every round: the text typed for the attribute before must not carry over.
        EXPECT_EQ(w->view().editText, "0");
        type(*w, values[i].second);
        if (i < 2) {
            w->addAttr();
            EXPECT_EQ(w->currentStep(), kAttribute);
            EXPECT_EQ(w->view().title, title(6));
        } else {
            w->nextStep();
        }
    }
    ASSERT_EQ(w->currentStep(), kDone);
    // System, command, component, group, skipped row, attribute, value and last step make 8. The
    // two added attributes do not raise the number.
    EXPECT_EQ(w->view().title, title(8));
    w->done();
    const auto records = telRecords();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_NE(records[0][0]->values, nullptr);
    // Level alone: the Next without a selected line accepted the list and added nothing to it.
    EXPECT_EQ(records[0][0]->values->count, 1u);
    const DmiAttributeValues* set = records[1][0]->values;
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 3u);
    // The list keeps the order of adding, not that of the ids: Level 6, Octets 5, Mode 1.
    EXPECT_EQ(set->list[0].id, 6u);
    EXPECT_EQ(set->list[0].data.value.integer, 9);
    EXPECT_EQ(set->list[1].data.value.counter64, 0x100000002ull);
    EXPECT_EQ(set->list[2].id, 1u);
    EXPECT_EQ(records[1][0]->attributeId, 1u);  // the last one chosen
}

TEST_F(WizardModelTest, AddLangCollectsTwoFilesAndTheRecordsKeepWhatTheyHold) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiAddComponent");
    nextWithText(*w, "DMI MIF File Name", "/data/one.mif");
    ASSERT_EQ(w->currentStep(), kDone);
    w->addLang();
    EXPECT_EQ(w->currentStep(), kFileType);
    // Back to the number that the file type step had the first time, after system and command.
    EXPECT_EQ(w->view().title, title(3));
    nextWithText(*w, "DMI MIF File Data", "/data/two.mif");
    w->done();
    // Strings and values of the records stay theirs after the wizard has moved on.
    w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiSetAttribute");
    setFirstPortLabel(*w, "Beta Board", "renamed");
    w->done();
    // The wizard is destroyed before the records are read, so a record that still pointed into it
    // would show here.
    w.reset();
    const auto records = telRecords();
    ASSERT_EQ(records.size(), 2u);
    const DmiFileDataList* files = records[0][0]->files;
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->count, 2u);
    // The type belongs to each file, not to the record: 2 for the file name picked first, 3 for
    // the file data picked second.
    EXPECT_EQ(files->list[0].fileType, 2u);
    EXPECT_EQ(std::string(files->list[0].fileData->body), "/data/one.mif");
    // "/data/one.mif" has 13 characters, and the zero makes 14.
    EXPECT_EQ(files->list[0].fileData->size, 14u);  // the count takes the terminating zero
    EXPECT_EQ(files->list[1].fileType, 3u);
    EXPECT_EQ(std::string(files->list[1].fileData->body), "/data/two.mif");
    const DmiAttributeValues* values = records[1][0]->values;
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->count, 1u);
    EXPECT_EQ(std::string(values->list[0].data.value.str->body), "renamed");
}

TEST_F(WizardModelTest, NextOnTheLastStepGoesNowhere) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiGetVersion");
    ASSERT_EQ(w->currentStep(), kDone);
    // The Error box fills the list; a double click on a line (or Enter) runs Next.
    WizardInput in;
    in.errorChecked = true;
    in.iterationCount = "1";
    w->setInput(in);
    // The tick is in the input already; this call makes the model act on it and fill the list.
    w->errorCheck();
    ASSERT_FALSE(w->view().lines.empty());
    chooseLine(*w, 0);
    // A copy, so that the comparison below is with the state before Next.
    const auto history = w->history();
    w->nextStep();
    EXPECT_EQ(w->currentStep(), kDone);
    EXPECT_EQ(w->position(), 2);
    EXPECT_EQ(w->view().title, title(3));
    EXPECT_EQ(w->history(), history);
    EXPECT_FALSE(w->view().isEnabled(wc::kNext));
    w->done();
    // The Next that went nowhere has not added a step or kept Done from working.
    EXPECT_EQ(telRecords().size(), 1u);
}

TEST_F(WizardModelTest, TheErrorBoxMakesOneRecordHoweverOftenItIsTicked) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiSetMultiple");
    setFirstPortLabel(*w, "Beta Board", "x");
    ASSERT_EQ(w->currentStep(), kDone);
    // Passes the view's own iteration count back in, so that a tick changes only the box and the
    // set mode. It acts on whatever step the wizard is on, which lets the second half of the test
    // use it again.
    auto tick = [&](bool on) {
        WizardInput in;
        in.errorChecked = on;
        in.iterationCount = w->view().iterationCount;
        in.setMode = 2;
        w->setInput(in);
        w->errorCheck();
    };
    tick(true);
    const DteTelCommand* first = w->pendingRecord();
    ASSERT_NE(first, nullptr);
    // While the box is ticked there is no way back, so the choices behind the record cannot
    // change.
    EXPECT_FALSE(w->view().isEnabled(wc::kPrev));
    tick(false);
    EXPECT_TRUE(w->view().lines.empty());
    EXPECT_NE(w->pendingRecord(), nullptr);  // an unticked box keeps its record
    tick(true);
    const std::vector<std::string> errors = lineTexts(*w);
    ASSERT_GE(errors.size(), 1u);
    chooseLine(*w, 0);
    // The line carries the error's code beside its text. It is read before Done, which moves on
    // and replaces the view.
    const std::uint32_t code = w->view().lines[0].item;
    WizardInput in;
    in.errorChecked = true;
    in.selectedLine = 0;
    // Differs from the count at the time of the tick, to show which of the two the record gets.
    in.iterationCount = "3";
    in.setMode = 2;
    w->setInput(in);
    w->done();
    const auto records = telRecords();
    // Ticked twice and then finished, yet there is one step; the size of that step is not checked
    // here.
    ASSERT_EQ(records.size(), 1u);
    const DteTelCommand& r = *records[0][0];
    // Masked, since the record may carry other flags as well, such as the one for its row's keys.
    EXPECT_EQ(r.flags & kDteFlagIntendedError, kDteFlagIntendedError);
    EXPECT_EQ(r.userIntendedError, code);
    EXPECT_EQ(r.repeat, 3u);   // taken again at Done
    EXPECT_EQ(r.setMode, 2u);  // Release
    ASSERT_NE(r.values, nullptr);
    EXPECT_EQ(std::string(r.values->list[0].data.value.str->body), "x");
    EXPECT_EQ(w->pendingRecord(), nullptr);

    // Ticked, then unticked: no intended error, but the record of the tick.
    next(*w, connectionName_);
    next(*w, "DmiGetVersion");
    tick(true);
    tick(false);
    in = WizardInput{};
    in.iterationCount = "4";
    w->setInput(in);
    w->done();
    const DteTelCommand& plain = *telRecords().at(1).at(0);
    // The record made by the first tick is the one written, so the flag must be absent although
    // the box was ticked once.
    EXPECT_EQ(plain.flags & kDteFlagIntendedError, 0u);
    EXPECT_EQ(plain.repeat, 4u);
}

TEST_F(WizardModelTest, ARecordOfTheErrorBoxGoesWhenTheStepsGoBackForAnotherFile) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiAddComponent");
    nextWithText(*w, "DMI MIF File Name", "/data/one.mif");
    // Taken from the current input, so that only the tick differs from what the file name step
    // left behind.
    WizardInput in = w->currentInput();
    in.errorChecked = true;
    w->setInput(in);
    w->errorCheck();
    ASSERT_NE(w->pendingRecord(), nullptr);
    w->addLang();  // the record ticked for one file would miss the second
    EXPECT_EQ(w->pendingRecord(), nullptr);
    nextWithText(*w, "DMI MIF File Data", "/data/two.mif");
    // The tick went with its record, so Done builds a new one from both files.
    EXPECT_FALSE(w->view().errorChecked);
    w->done();
    const DteTelCommand& r = *telRecords().at(0).at(0);
    ASSERT_NE(r.files, nullptr);
    EXPECT_EQ(r.files->count, 2u);
}

TEST_F(WizardModelTest, AClassStringMayBeTyped) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiListComponentsByClass");
    next(*w, "First");
    ASSERT_EQ(w->currentStep(), kClassString);
    EXPECT_TRUE(w->view().listEditable);
    EXPECT_EQ(w->view().instructions, "Select or Enter a Class String to use as a filter");
    WizardInput in;
    // Neither a selected line nor a text: there is nothing to filter by.
    in.listText = "";
    in.iterationCount = "1";
    w->setInput(in);
    w->nextStep();
    EXPECT_EQ(w->currentStep(), kClassString);  // an empty text keeps the step
    in.listText = "WIZ|Custom|001";
    w->setInput(in);
    w->nextStep();
    ASSERT_EQ(w->currentStep(), kRow);
    // Typing is allowed on the class step only; the row list after it must be picked from.
    EXPECT_FALSE(w->view().listEditable);
    chooseLine(*w, 0);
    w->nextStep();
    w->done();
    const DteTelCommand& r = *telRecords().at(0).at(0);
    ASSERT_NE(r.classOrLanguage, nullptr);
    EXPECT_STREQ(r.classOrLanguage, "WIZ|Custom|001");
    EXPECT_EQ(r.flags, kDteFlagClassString);
}

TEST_F(WizardModelTest, AFailedAppendFreesTheRecordOnceAndTheNextDoneStartsANewList) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiSetMultiple");
    setFirstPortLabel(*w, "Alpha Board", "one");
    // Puts the first record into the command list and returns to the component step, where
    // setFirstPortLabel can start again.
    w->addComp();
    ASSERT_EQ(w->commandList().count(), 1u);
    // The list goes away under the wizard (with the record appended to it).
    ASSERT_EQ(DteFreeCommandList(w->commandList().handle()), kDteSuccess);
    setFirstPortLabel(*w, "Beta Board", "two");
    // The append meets a list that no longer exists. The record for "two" is then the wizard's to
    // free, and must be freed only once.
    w->done();
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.back().caption, "Error in the DTE engine");
    EXPECT_TRUE(telRecords().empty());
    // The dead handle is forgotten; if it were kept, the next Done would fail in the same way.
    EXPECT_EQ(w->commandList().handle(), 0u);
    // Staying on the last step keeps the choices, so Done can be pressed again without a new walk.
    EXPECT_EQ(w->currentStep(), kDone);
    w->done();
    const auto records = telRecords();
    ASSERT_EQ(records.size(), 1u);
    // "one" is not there: it went with the list that was freed.
    ASSERT_EQ(records[0].size(), 1u);
    EXPECT_EQ(std::string(records[0][0]->values->list[0].data.value.str->body), "two");
}

TEST_F(WizardModelTest, AddRowTakesTheNewRowAndRefusesAKeyListThatExists) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiAddRow");
    next(*w, "Beta Board");
    // Both answers have index 3, and only the first repeats the label of the second row as well.
    // The check must therefore take both keys together, not the index alone.
    host_.rows = {{"3", kLongLabel, "5", "0"}, {"3", "other", "5", "0x1:0x0"}};
    choose(*w, "Ports");
    w->nextStep();
    EXPECT_EQ(w->currentStep(), kGroup);  // the keys of row 2: refused
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.back().caption, "Duplicate Key List");
    EXPECT_EQ(boxes_.shown.back().text,
              "The Key attribute values you have entered make up a keylist that is not unique.  Re-enter the Key "
              "values.");
    // The group is still selected, so a plain Next opens the dialog again and takes the second
    // answer.
    w->nextStep();
    ASSERT_EQ(w->currentStep(), kDone);
    EXPECT_EQ(host_.asked, 2);
    w->done();
    const DteTelCommand& r = *telRecords().at(0).at(0);
    ASSERT_NE(r.values, nullptr);
    // All four columns are in the values, while the key list below holds only Index and Label.
    ASSERT_EQ(r.values->count, 4u);
    EXPECT_EQ(r.values->list[0].data.value.integer, 3);
    EXPECT_EQ(std::string(r.values->list[1].data.value.str->body), "other");
    // 0x1:0x0 has only its high half set, which gives 2^32.
    EXPECT_EQ(r.values->list[3].data.value.counter64, 0x100000000ull);
    ASSERT_NE(r.keyList, nullptr);
    ASSERT_NE(r.keyList->values, nullptr);
    EXPECT_EQ(r.keyList->values->count, 2u);
}

TEST_F(WizardModelTest, AnEmptyListKeepsTheStepBeforeAndADateStartsToday) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiDeleteGroup");
    // Kept for comparison: after the refusal the list must be the old one, not an empty group
    // list.
    const std::vector<std::string> components = lineTexts(*w);
    next(*w, "Bare Board");  // its only group is 1, which cannot be deleted
    EXPECT_EQ(w->currentStep(), kComponent);
    EXPECT_EQ(lineTexts(*w), components);
    ASSERT_EQ(boxes_.captions(), std::vector<std::string>{"Invalid Selection"});
    EXPECT_EQ(boxes_.shown[0].text, "No items are available that match your previous selection(s)");
    next(*w, "Beta Board");
    EXPECT_EQ(w->currentStep(), kGroup);

    struct FixedClock final : WallClock {
        LocalTimeReading now() const override {
            LocalTimeReading t{};
            // With the offset below this gives the text expected further down: 1998 03 02, 14 05
            // 09, no microseconds, then -300 minutes from UTC.
            t.year = 1998, t.month = 3, t.day = 2, t.hour = 14, t.minute = 5, t.second = 9;
            t.utcOffsetMinutes = -300;
            return t;
        }
    } clock;
    setWallClock(&clock);
    w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiSetAttribute");
    next(*w, "Beta Board");
    next(*w, "Settings");
    next(*w, "Stamp");
    // Taken out before the assertions, because the clock is a local object and a fatal failure
    // returns at once; later tests would be left with a dangling pointer.
    setWallClock(nullptr);
    ASSERT_EQ(w->currentStep(), kValue);
    EXPECT_EQ(w->view().listLabel, "Enter a DMI Date string");
    // Comes from the clock, not from the board, whose Stamp holds a date in 1999.
    EXPECT_EQ(w->view().editText, "19980302140509.000000-300");
    EXPECT_EQ(w->view().editLimit, 28);
    EXPECT_FALSE(w->view().listShown);
    EXPECT_TRUE(w->view().editShown);
}

TEST_F(WizardModelTest, CancelAsksOnlyAfterADone) {
    auto w = newWizard();
    // Nothing has been written yet, so the wizard may close without a question.
    EXPECT_TRUE(w->cancel());
    EXPECT_TRUE(boxes_.shown.empty());
    w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiGetConfig");
    w->done();
    // One answer is queued, for the first cancel: a No keeps the wizard open.
    boxes_.answers = {BoxAnswer::No};
    EXPECT_FALSE(w->cancel());
    // Only the cancel has asked; the walk and Done before it showed no box.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Confirm Your Request");
    EXPECT_TRUE(w->cancel());  // Yes
}

}  // namespace
}  // namespace workbench::test
