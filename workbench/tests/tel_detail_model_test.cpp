// The TEL detail view's model on records the wizard built: ids with their names in decimal and
// hexadecimal, key values, values, attribute and file lists, modifiers and errors, Prev and Next
// over a step's records, and a record whose component was uninstalled.
#include <cstdio>
#include <cstring>

#include "engine/dte_database.h"
#include "engine/dte_handle.h"
#include "wizard_engine_fixture.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_detail_model.h"

namespace workbench::test {
namespace {

// Drives the wizard to build TEL records, then reads them back through TelDetailModel. A call to
// done() ends a step, stepKeys() gives the keys of the steps in tel_, and showEntry fills the
// fields for one of them. The fields object is held by reference or pointer while next, prev,
// selectLine, clear and further showEntry calls change it in place. Expected component ids come
// from boards_, while group and attribute ids are written out.
class TelDetailModelTest : public WizardEngineTest {
protected:
    // DteHandleFirst and DteHandleNext write the current key through the pointer, and a null entry
    // ends the walk. Index 0 is therefore the first step in the engine's order.
    std::vector<std::uint32_t> stepKeys() const {
        std::vector<std::uint32_t> keys;
        std::uint32_t key = 0;
        for (void* d = DteHandleFirst(tel_, &key); d; d = DteHandleNext(tel_, &key)) keys.push_back(key);
        return keys;
    }
    // Builds the expected text for an id: 42 gives "[42] name" in decimal and "[0x2a] name" in
    // hexadecimal.
    std::string id(DmiId component, const char* name, bool decimal = true) const {
        char text[64];
        std::snprintf(text, sizeof text, decimal ? "[%u] %s" : "[0x%x] %s", component, name);
        return text;
    }
    // Ticks the error box and picks the first line offered. The input is set before errorCheck()
    // so that the check finds the box ticked, and the list it leaves in the view holds the error
    // codes.
    void tickError(WizardModel& w) {
        WizardInput in;
        in.errorChecked = true;
        in.iterationCount = "1";
        w.setInput(in);
        w.errorCheck();
        chooseLine(w, 0);
    }
};

TEST_F(TelDetailModelTest, PrevAndNextStepThroughTheRecordsOfAStep) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiGetMultiple");
    const char* boards[] = {"Alpha Board", "Beta Board", "Gamma Board"};
    // Puts three records into one step: addComp() follows the first two only, and done() closes
    // the step with the third. The middle record takes all attributes, so its attribute list is
    // expected to be empty.
    for (int i = 0; i < 3; ++i) {
        next(*w, boards[i]);
        next(*w, "Settings");
        next(*w, i == 1 ? "--- Get all Attributes ---" : "Level");
        next(*w, "First");
        if (i < 2) w->addComp();
    }
    w->done();
    next(*w, connectionName_);
    // This second done() makes a step of a single record, which is the one shown later with both
    // buttons off.
    next(*w, "DmiGetConfig");
    w->done();

    TelDetailModel m;
    m.showEntry(tel_, stepKeys()[0]);
    const TelDetailFields* f = &m.fields();
    EXPECT_EQ(m.recordCount(), 3u);
    EXPECT_FALSE(f->prevEnabled);
    EXPECT_TRUE(f->nextEnabled);
    EXPECT_EQ(f->target, "wizard-sp");
    EXPECT_EQ(f->command, "DmiGetMultiple (First)");
    EXPECT_EQ(f->component, id(boards_.ids[0], "Alpha Board"));
    EXPECT_EQ(f->group, "[2] Settings");
    EXPECT_EQ(f->attribute, "[6] Level");
    EXPECT_EQ(f->listLabel, "Attribute List:");
    ASSERT_EQ(f->lines.size(), 1u);
    EXPECT_EQ(f->lines[0].text, "0x6 (6) : Level");
    EXPECT_EQ(f->maxCount, "0");
    EXPECT_EQ(f->iterationCount, "1");
    EXPECT_EQ(f->keyValues, "");
    m.next();
    EXPECT_TRUE(f->prevEnabled);
    EXPECT_TRUE(f->nextEnabled);
    EXPECT_EQ(f->component, id(boards_.ids[1], "Beta Board"));
    EXPECT_EQ(f->attribute, "--- Get all Attributes ---");
    EXPECT_TRUE(f->lines.empty());
    m.next();
    EXPECT_TRUE(f->prevEnabled);
    EXPECT_FALSE(f->nextEnabled);
    EXPECT_EQ(f->component, id(boards_.ids[2], "Gamma Board"));
    // The index stays at 2 here, so the two prev() calls below land exactly on record 0.
    m.next();  // past the last: nothing
    EXPECT_EQ(m.recordIndex(), 2u);
    m.prev();
    m.prev();
    EXPECT_EQ(m.recordIndex(), 0u);
    EXPECT_FALSE(f->prevEnabled);

    m.showEntry(tel_, stepKeys()[1]);
    EXPECT_FALSE(f->prevEnabled);
    EXPECT_FALSE(f->nextEnabled);
    EXPECT_EQ(f->command, "DmiGetConfig");
    EXPECT_EQ(f->component, "");
    m.clear();
    EXPECT_EQ(f->command, "");
    EXPECT_FALSE(f->nextEnabled);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(TelDetailModelTest, KeysValuesModifiersAndTheErrorInEitherDisplay) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiSetAttribute");
    next(*w, "Beta Board");
    next(*w, "Ports");
    // Picks the key row by its position; the expected key text below starts with that row's first
    // key, 0x3.
    chooseLine(*w, 2);
    w->nextStep();
    nextWithText(*w, "Big", "0x1:0x2");
    tickError(*w);
    // The code is taken from the list while it is still in view, so the expected error follows
    // whatever the list offers first.
    const std::uint32_t code = w->view().lines[0].item;
    // This input starts from the defaults again, so errorChecked has to be repeated or the record
    // would lose its error. A setMode of 1 is what later reads as "(Reserve)".
    WizardInput in;
    in.errorChecked = true;
    in.selectedLine = 0;
    in.iterationCount = "12";
    in.setMode = 1;
    w->setInput(in);
    w->done();

    char error[24];
    std::snprintf(error, sizeof error, "[0x%x] ", code);
    TelDetailModel m;
    m.showEntry(tel_, stepKeys()[0]);
    const TelDetailFields& f = m.fields();
    // The second key is a long string, cut to 47 characters and "..."; the "[2] " put before it
    // below is the number of keys.
    const std::string keys = "0x3," + std::string(kLongLabel).substr(0, 47) + "...";
    EXPECT_EQ(f.command, "DmiSetAttribute (Reserve)");
    EXPECT_EQ(f.group, "[3] Ports");
    EXPECT_EQ(f.attribute, "[4] Big");
    EXPECT_EQ(f.keyValues, "[2] " + keys);
    EXPECT_EQ(f.value, "0x1:0x2");
    EXPECT_EQ(f.iterationCount, "12");
    EXPECT_EQ(f.modifiers, "Keyed, Error");
    // Only the bracketed code is compared, since the words after it come from the engine.
    EXPECT_EQ(f.error.substr(0, std::strlen(error)), error);

    SessionSettings.DecimalDisplay = 0;
    // The same entry is shown again under the changed setting, and f then holds the new texts: 12
    // iterations become 0xc.
    m.showEntry(tel_, stepKeys()[0]);
    EXPECT_EQ(f.component, id(boards_.ids[1], "Beta Board", false));
    EXPECT_EQ(f.group, "[0x3] Ports");
    EXPECT_EQ(f.keyValues, "[0x2] " + keys);
    EXPECT_EQ(f.iterationCount, "0xc");
    EXPECT_EQ(f.error.substr(0, std::strlen(error)), error);  // errors always in hexadecimal
    EXPECT_EQ(f.attribute, "[4] Big");                        // the list's attribute text is decimal in both
}

TEST_F(TelDetailModelTest, AttributeAndFileListsFollowTheirSelection) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiSetMultiple");
    next(*w, "Beta Board");
    next(*w, "Settings");
    next(*w, "Level");
    type(*w, "9");
    // Keeps Level with its value 9 and goes on to a second attribute. The list follows the order
    // of adding, not the ids: 6 comes before 5.
    w->addAttr();
    nextWithText(*w, "Octets", "0x1:0x2");
    w->done();
    next(*w, connectionName_);
    next(*w, "DmiAddGroup");
    next(*w, "Beta Board");
    nextWithText(*w, "DMI MIF File Name", "/data/one.mif");
    w->addLang();
    nextWithText(*w, "DMI MIF File Data", "/data/two.mif");
    w->done();

    TelDetailModel m;
    m.showEntry(tel_, stepKeys()[0]);
    const TelDetailFields& f = m.fields();
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0].text, "0x6 (6) : Level");
    EXPECT_EQ(f.lines[1].text, "0x5 (5) : Octets");
    // The first line is selected on showing, so attribute and value describe Level until
    // selectLine(1) moves them to Octets.
    EXPECT_EQ(f.selectedLine, 0);
    EXPECT_EQ(f.attribute, "[6] Level");
    EXPECT_EQ(f.value, "9");
    m.selectLine(1);
    EXPECT_EQ(f.attribute, "[5] Octets");
    EXPECT_EQ(f.value, "0x1:0x2");

    m.showEntry(tel_, stepKeys()[1]);
    EXPECT_EQ(f.listLabel, "File List:");
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0].text, "1 : DMI MIF File Name");
    EXPECT_EQ(f.lines[1].text, "2 : DMI MIF File Data");
    // A file record uses installFile for the selected line's path and leaves value empty.
    EXPECT_EQ(f.installFile, "/data/one.mif");
    EXPECT_EQ(f.value, "");
    m.selectLine(1);
    EXPECT_EQ(f.installFile, "/data/two.mif");
}

TEST_F(TelDetailModelTest, ARecordWhoseComponentWasUninstalledIsNoLongerValid) {
    auto w = newWizard();
    next(*w, connectionName_);
    next(*w, "DmiListGroups");
    next(*w, "Unique");
    next(*w, "Gamma Board");
    next(*w, "Ports");
    w->done();
    TelDetailModel m;
    m.showEntry(tel_, stepKeys()[0]);
    EXPECT_EQ(m.fields().group, "[3] Ports");
    // The record stays in tel_ while its component goes. The first showEntry proves that it was
    // valid before, and the single box counted below shows that only the second one complained.
    ASSERT_EQ(DteDbUninstallComponent(boards_.ids[2], boards_.connection), 1u);
    m.showEntry(tel_, stepKeys()[0]);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Invalid Request");
    EXPECT_EQ(boxes_.shown[0].text, "This command is no longer valid.\nThe component has probably been uninstalled.");
    // After the message the fields are empty, so nothing of the earlier showing remains.
    EXPECT_EQ(m.fields().group, "");
    EXPECT_EQ(m.fields().command, "");
    EXPECT_FALSE(m.fields().prevEnabled);
}

}  // namespace
}  // namespace workbench::test
