// The wizard's command records as a table: which fields and flags each of the 23 commands takes
// from the wizard's choices and options, and the lists the records own.
#include <gtest/gtest.h>

#include <cstring>

#include "dmi/dmistruct.h"
#include "engine/dte.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "workbench/dmi_command_codes.h"
#include "workbench/wizard_records.h"

namespace workbench {
namespace {

using namespace dmi_command;

// Every choice made, as a wizard that went through every step would hold them.
void chooseEverything(WizardChoices& c, DteCommandCode command) {
    // rowComponentId (9) differs from componentId (7), so a record that mixes up the two component
    // fields fails the checks.
    c.connectionNumber = 2;
    c.command = command;
    c.requestMode = 2;
    c.componentId = 7;
    c.groupId = 3;
    c.attributeId = 4;
    c.keyCount = 2;
    c.rowIndex = 4;
    c.rowComponentId = 9;
    c.classOrLanguage = "WIZ|Ports|001";
    TypedValue level;
    level.dataType = DMI_DATATYPE_INTEGER;
    level.u32 = 9;
    TypedValue label;
    label.dataType = DMI_DATATYPE_DISPLAYSTRING;
    // The length argument keeps the terminating zero as a second character; the literal alone
    // would give a string of one.
    label.dmiString = std::string("x\0", 2);
    // ASSERT_TRUE returns from the enclosing function without a value, so this helper must be void
    // and hands the choices back through its reference.
    ASSERT_TRUE(c.attributes.add(6, &level));
    ASSERT_TRUE(c.attributes.add(2, &label));
    c.files.add(2, "/data/one.mif");
    // The new row holds one value, 5 for id 1, while the attribute entries hold 9 for id 6 and a
    // string for id 2. The checks can therefore tell which of the two sources a record's values
    // came from.
    c.newRow.values = DteAllocAttributeValues(1);
    c.newRow.values->list[0].id = 1;
    c.newRow.values->list[0].data.type = DMI_DATATYPE_INTEGER;
    c.newRow.values->list[0].data.value.integer = 5;
    c.newRow.keys = std::make_unique<DteKeyValueList>();
    c.newRow.keys->groupId = 3;
}

// What one command is expected to take. A false column is checked too: the choice behind it is
// filled in all the same, and the record must still leave it at its new-record value.
struct RecordCase {
    DteCommandCode command;
    bool string;       // the class or language string is copied
    bool keys;         // key count, row and row component from the row step, with flag 32
    // Checked only through getPragma and getDescription. The maximum count is checked from the
    // next column, so a command that is true here must be true there as well.
    bool listOptions;  // maximum count, description and pragma
    bool maxCount;     // the maximum count alone
    bool values;       // the attribute entries (or the new row's values)
    bool files;
};

// Offers the same full set of choices and options to every command, so that whatever a record
// lacks was left out because of its command and not because the choice was missing.
TEST(WizardRecords, EachCommandTakesItsFieldsAndFlags) {
    const RecordCase cases[] = {
        {kRegister, false, false, false, false, false, false},
        {kUnregister, false, false, false, false, false, false},
        {kGetVersion, false, false, false, false, false, false},
        {kGetConfig, false, false, false, false, false, false},
        {kSetConfig, true, false, false, false, false, false},
        {kListComponents, false, false, true, true, false, false},
        {kListComponentsByClass, true, true, true, true, false, false},
        {kListLanguages, false, false, false, true, false, false},
        {kListClassNames, false, false, false, true, false, false},
        {kListGroups, false, false, true, true, false, false},
        {kListAttributes, false, false, true, true, false, false},
        {kGetAttribute, false, true, false, false, false, false},
        {kSetAttribute, false, true, false, false, true, false},
        {kGetMultiple, false, true, false, true, true, false},
        {kSetMultiple, false, true, false, false, true, false},
        {kAddRow, false, false, false, false, true, false},
        {kDeleteRow, false, true, false, false, false, false},
        {kAddComponent, false, false, false, false, false, true},
        {kAddLanguage, false, false, false, false, false, true},
        {kAddGroup, false, false, false, false, false, true},
        {kDeleteComponent, false, false, false, false, false, false},
        {kDeleteLanguage, true, false, false, false, false, false},
        {kDeleteGroup, false, false, false, false, false, false},
    };
    // No option is left at zero, so one that fails to reach the record shows up as a 0 or a
    // new-record value.
    WizardOptions options;
    options.repeat = 3;
    options.maxCount = 25;
    options.getPragma = true;
    options.getDescription = true;
    options.setMode = 1;
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(DteCommandName(c.command));
        WizardChoices choices;
        chooseEverything(choices, c.command);
        DteTelCommand* r = NewCommandRecord();
        ASSERT_TRUE(FillCommandRecord(choices, options, *r));
        EXPECT_EQ(r->repeat, 3u);
        EXPECT_EQ(r->connectionNumber, 2u);
        EXPECT_EQ(r->reserved1, 0u);
        // The two reserved words have different fixed values, so a record merely cleared to zero
        // fails here.
        EXPECT_EQ(r->reserved2, 0xFFFFFFFFu);
        EXPECT_EQ(r->requestMode, 2u);
        EXPECT_EQ(r->setMode, 1u);
        // Filling a record never sets the intended error; RefreshCommandRecord does that, as the
        // next test shows.
        EXPECT_EQ(r->userIntendedError, 0u);
        EXPECT_EQ(r->command, c.command);
        // The three ids have no column in the table: they are copied for all commands, even for
        // one such as kGetVersion.
        EXPECT_EQ(r->componentId, 7u);
        EXPECT_EQ(r->groupId, 3u);
        EXPECT_EQ(r->attributeId, 4u);
        EXPECT_EQ(r->classOrLanguage != nullptr, c.string);
        if (c.string) {
            EXPECT_STREQ(r->classOrLanguage, "WIZ|Ports|001");
        }
        // Only kListComponentsByClass gets the class flag. kSetConfig and kDeleteLanguage copy the
        // string too, but their flags stay 0. A by-class record with row keys carries both flags.
        const std::uint32_t flags =
            (c.command == kListComponentsByClass ? kDteFlagClassString : 0) | (c.keys ? kDteFlagKeysFromRow : 0);
        EXPECT_EQ(r->flags, flags);
        EXPECT_EQ(r->keyCount, c.keys ? 2u : 0u);
        EXPECT_EQ(r->row, c.keys ? 4u : 1u);  // a new record's row is 1
        EXPECT_EQ(r->dbComponentId, c.keys ? 9u : 0u);
        EXPECT_EQ(r->maxCount, c.maxCount ? 25u : 0u);
        EXPECT_EQ(r->getPragma, c.listOptions ? 1u : 0u);
        EXPECT_EQ(r->getDescription, c.listOptions ? 1u : 0u);
        EXPECT_EQ(r->values != nullptr, c.values);
        // kAddRow is left out because its values come from the new row, which has one entry and
        // not two.
        if (c.values && c.command != kAddRow) {
            ASSERT_EQ(r->values->count, 2u);
            // Id 6 was added before id 2, so the entries keep the order of adding and are not
            // sorted by id.
            EXPECT_EQ(r->values->list[0].id, 6u);
            EXPECT_EQ(r->values->list[0].data.value.integer, 9);
            // A copy of its own: the entries go, the record's value stays.
            EXPECT_NE(r->values->list[1].data.value.str, choices.attributes[1].data.value.str);
        }
        EXPECT_EQ(r->keyList != nullptr, c.command == kAddRow);
        if (c.command == kAddRow) {
            EXPECT_EQ(r->values->list[0].data.value.integer, 5);
            // The pointers must differ, since the choices and the record each free their own
            // lists.
            EXPECT_NE(r->values, choices.newRow.values);
            EXPECT_NE(r->keyList, choices.newRow.keys.get());
        }
        EXPECT_EQ(r->files != nullptr, c.files);
        if (c.files) {
            ASSERT_EQ(r->files->count, 1u);
            EXPECT_EQ(r->files->list[0].fileType, 2u);
            // The path has 13 characters, and the size counts the terminating zero: 13 + 1 = 14.
            EXPECT_EQ(r->files->list[0].fileData->size, 14u);
        }
        // The choices go first, while the record is still alive. If the two shared any memory, the
        // next call would free it a second time.
        choices.reset();
        FreeCommandRecord(r);
    }
}

TEST(WizardRecords, EmptyChoicesLeaveTheListsNullAndRefreshTakesTheOptions) {
    WizardChoices choices;
    choices.command = kSetConfig;  // an empty language string
    DteTelCommand* r = NewCommandRecord();
    ASSERT_TRUE(FillCommandRecord(choices, WizardOptions{}, *r));
    // An empty string leaves the pointer null; no empty copy is made.
    EXPECT_EQ(r->classOrLanguage, nullptr);
    FreeCommandRecord(r);
    choices.command = kGetMultiple;  // all attributes
    r = NewCommandRecord();
    ASSERT_TRUE(FillCommandRecord(choices, WizardOptions{}, *r));
    EXPECT_EQ(r->values, nullptr);
    WizardOptions later;
    later.repeat = 5;
    later.maxCount = 8;
    later.getPragma = true;  // not a list command's option: not taken
    later.setMode = 2;
    // Refreshing works on a record that is already filled and leaves its command alone. A nonzero
    // error code sets both the error field and its flag.
    RefreshCommandRecord(later, 0x60000A21u, *r);
    EXPECT_EQ(r->repeat, 5u);
    EXPECT_EQ(r->maxCount, 8u);
    EXPECT_EQ(r->getPragma, 0u);
    EXPECT_EQ(r->setMode, 2u);
    // The whole word is compared, so this also shows that kGetMultiple gets no kDteFlagKeysFromRow
    // when no row keys were chosen.
    EXPECT_EQ(r->flags, kDteFlagIntendedError);
    EXPECT_EQ(r->userIntendedError, 0x60000A21u);
    FreeCommandRecord(r);
}

TEST(WizardRecords, TheCommandListKeysItsRecordsInOrder) {
    WizardCommandList list;
    EXPECT_EQ(list.handle(), 0u);
    ASSERT_TRUE(list.ensure());
    const DteHandle handle = list.handle();
    // A second ensure must keep the handle; a new one would lose the records appended under the
    // first.
    ASSERT_TRUE(list.ensure());
    EXPECT_EQ(list.handle(), handle);
    // No FreeCommandRecord follows, because an appended record belongs to the list.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(list.append(NewCommandRecord()), kDteSuccess);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(DteGetHandleType(handle), dte_handle_type::kWizardCommands);
    std::vector<std::uint32_t> keys;
    std::uint32_t key = 0;
    // Both calls return the item and write its key through the pointer; a null item ends the walk.
    for (void* d = DteHandleFirst(handle, &key); d; d = DteHandleNext(handle, &key)) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{1, 2, 3}));
    list.clear();
    EXPECT_EQ(list.handle(), 0u);
    // The old handle value is looked up again after clear, to show that the engine no longer knows
    // it as a command list.
    EXPECT_NE(DteGetHandleType(handle), dte_handle_type::kWizardCommands);
}

}  // namespace
}  // namespace workbench
