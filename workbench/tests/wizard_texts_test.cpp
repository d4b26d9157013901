// The fixed tables of the wizard and the new row dialog, and the texts of the TEL detail view
// and of row keys, as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dmi/dmistruct.h"
#include "engine/dte_tel.h"
#include "workbench/dmi_command_codes.h"
#include "workbench/key_value_texts.h"
#include "workbench/new_row_model.h"
#include "workbench/tel_detail_model.h"
#include "workbench/wizard_step_table.h"

namespace workbench {
namespace {

using namespace dmi_command;

TEST(WizardTables, RowsLookupsAndNames) {
    // The index is one past the last real row, so the table needs a closing entry whose command is
    // 0. A new row must go in before it.
    EXPECT_EQ(WizardStepTable[kWizardStepRows].command, 0u);
    EXPECT_EQ(firstWizardRow(kListComponents), 5);
    EXPECT_EQ(firstWizardRow(0x9999), -1);
    // Commands with several rows have one for each mode, and kGetMultiple's row for mode 2 is 23.
    // Where no row fits the mode, the first row of the command is the answer, as the next two
    // checks show.
    EXPECT_EQ(wizardRowForMode(kGetMultiple, 2), 23);
    EXPECT_EQ(wizardRowForMode(kGetAttribute, 2), 19);  // one row only: its first
    EXPECT_EQ(wizardRowForMode(kListComponents, 7), 5);
    EXPECT_EQ(wizardSequence(firstWizardRow(kSetAttribute)), (std::vector<std::uint32_t>{1, 2, 4, 5, 6, 7, 10, 14}));
    // With no row there are still steps 1 and 2, because the command is only chosen in step 2.
    EXPECT_EQ(wizardSequence(-1), (std::vector<std::uint32_t>{1, 2}));
    // Every row ends with step 14, and no row names step 8.
    for (int i = 0; i < kWizardStepRows; ++i) {
        const std::vector<std::uint32_t> s = wizardSequence(i);
        EXPECT_EQ(s.back(), 14u) << i;
        EXPECT_EQ(std::count(s.begin(), s.end(), 8u), 0) << i;
    }
    // Both ends are covered: 0 and 1 lie below the named codes 2 to 9, and 10 lies just past them.
    const std::pair<std::uint32_t, const char*> files[] = {{0, "Reserved"},
                                                           {1, "Reserved"},
                                                           {2, "DMI MIF File Name"},
                                                           {3, "DMI MIF File Data"},
                                                           {4, "SNMP Mapping File Name"},
                                                           {5, "SNMP Mapping File Data"},
                                                           {6, "DMI Group File Name"},
                                                           {7, "DMI Group File Data"},
                                                           {8, "Vendor Format File Name"},
                                                           {9, "Vendor Format File Data"},
                                                           {10, "Reserved"}};
    for (const auto& [code, text] : files) EXPECT_EQ(fileDataTypeText(code), text) << code;
    const std::pair<std::uint32_t, const char*> types[] = {{0, "Reserved"},  {1, "Counter32"},    {2, "Counter64"},
                                                           {3, "Gauge"},     {4, "Reserved"},     {5, "Integer32"},
                                                           {6, "Integer64"}, {7, "Octet String"}, {8, "Display String"},
                                                           {9, "Reserved"},  {11, "Date"},        {12, "Reserved"}};
    for (const auto& [type, text] : types) EXPECT_EQ(dataTypeName(type), text) << type;
}

// Allocates a string that the caller must release with DteFreeDmiString. The text is passed as a C
// string, so it would end at its first zero character.
DmiString* counted(const std::string& text) {
    DmiString* s = nullptr;
    DteSetDmiStringText(&s, text.c_str());
    return s;
}

TEST(DetailTexts, KeyValuesAsTheRowLinesShowThem) {
    const std::uint32_t small = 0x1F;
    // The high half is 1 and the low half 2. The row text writes each half with at least four
    // digits, giving 0x0001:0x0002.
    const std::uint64_t wide = 0x100000002ull;
    // The two lengths sit on either side of the limit. 50 characters are shown whole; 51 are cut
    // to 47 plus three dots, which makes 50 again.
    DmiString* fifty = counted(std::string(50, 'f'));
    DmiString* fiftyOne = counted(std::string(51, 'g'));
    DmiDate date{};
    std::memcpy(date.bytes, "19990102030405.000000+060", 25);
    // The value is an untyped pointer, so it must point at data of the width its type calls for:
    // 32 bits for small, 64 for wide.
    struct Case {
        std::uint32_t type;
        const void* value;
        std::string text;
    } cases[] = {
        {DMI_DATATYPE_COUNTER, &small, "0x1f"},
        {DMI_DATATYPE_GAUGE, &small, "0x1f"},
        {DMI_DATATYPE_INTEGER, &small, "0x1f"},
        {DMI_DATATYPE_COUNTER64, &wide, "0x0001:0x0002"},
        {DMI_DATATYPE_INTEGER64, &wide, "0x0001:0x0002"},
        {DMI_DATATYPE_DISPLAYSTRING, fifty, std::string(50, 'f')},
        {DMI_DATATYPE_OCTETSTRING, fiftyOne, std::string(47, 'g') + "..."},
        {DMI_DATATYPE_DATE, &date, "19990102030405.000000+060"},
        {4, &small, ""},
        {DMI_DATATYPE_INTEGER, nullptr, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(keyValueText(c.type, c.value), c.text) << c.type;
    // The entries supply only the key types here. The values come from a separate array in the
    // same order, and the texts are joined by a comma without a space.
    DteKeyEntry keys[2] = {{1, DMI_DATATYPE_INTEGER, nullptr, nullptr}, {3, DMI_DATATYPE_INTEGER, nullptr, nullptr}};
    DteGroupInfo group;
    group.keyCount = 2;
    group.keys = keys;
    const std::uint32_t one = 1, three = 3;
    const void* values[] = {&one, &three};
    EXPECT_EQ(keyValuesText(group, const_cast<void* const*>(values)), "0x1,0x3");
    // The key array lives on the stack, so the group lets go of it before its own scope ends.
    group.keys = nullptr;
    DteFreeDmiString(fifty);
    DteFreeDmiString(fiftyOne);
}

TEST(DetailTexts, IdsValuesCommandsModifiersAndErrors) {
    const std::string name = "Beta Board";
    // The first argument chooses decimal (true) or hexadecimal (false): 42 is 0x2a. Without a name
    // the number stands alone, with no brackets.
    EXPECT_EQ(FormatId(true, &name, 42), "[42] Beta Board");
    EXPECT_EQ(FormatId(false, &name, 42), "[0x2a] Beta Board");
    EXPECT_EQ(FormatId(true, nullptr, 0xFFFFFFFF), "-1");  // %ld of a 32-bit word
    EXPECT_EQ(FormatId(false, nullptr, 0xFFFFFFFF), "0xffffffff");

    DmiDataUnion v{};
    // The text starts out filled to show that an unknown type returns false and leaves the
    // caller's string untouched.
    std::string text = "kept";
    v.type = 4;
    EXPECT_FALSE(FormatValue(v, text));
    EXPECT_EQ(text, "kept");
    v.type = DMI_DATATYPE_COUNTER64;
    // The same number as in the key value test, but this formatter does not pad the halves:
    // 0x1:0x2, not 0x0001:0x0002.
    v.value.counter64 = 0x100000002ull;
    ASSERT_TRUE(FormatValue(v, text));
    EXPECT_EQ(text, "0x1:0x2");
    v.type = DMI_DATATYPE_INTEGER;
    v.value.integer = -5;
    FormatValue(v, text);
    EXPECT_EQ(text, "-5");
    v.type = DMI_DATATYPE_INTEGER64;
    // 0xABC fits in the low half, so the high half prints as 0x0. The letters show that this
    // formatter writes capital digits, unlike FormatId's 0x2a.
    v.value.counter64 = 0xABCull;
    FormatValue(v, text);
    EXPECT_EQ(text, "0x0:0xABC");
    DmiDate date{};
    // All 28 bytes are filled, but only the first 25 are shown, so the trailing xyz must not
    // appear.
    std::memcpy(date.bytes, "19990102030405.000000+060xyz", 28);
    v.type = DMI_DATATYPE_DATE;
    v.value.date = &date;
    FormatValue(v, text);
    EXPECT_EQ(text, "19990102030405.000000+060");

    DteTelCommand r;
    // The command decides which mode is read. kListAttributes ignores its set mode of 2 and
    // kSetAttribute its request mode of 1, while kGetAttribute shows neither. A mode past the
    // known ones takes the last name: request mode 7 reads Next and set mode 9 reads Release.
    struct CommandCase {
        DteCommandCode command;
        std::uint32_t requestMode, setMode;
        const char* text;
    } commands[] = {
        {kGetMultiple, 1, 0, "DmiGetMultiple (First)"},
        {kListComponentsByClass, 7, 0, "DmiListComponentsByClass (Next)"},
        {kListAttributes, 0, 2, "DmiListAttributes (Unique)"},
        {kSetMultiple, 0, 2, "DmiSetMultiple (Release)"},
        {kSetAttribute, 1, 9, "DmiSetAttribute (Release)"},
        {kListLanguages, 0, 0, "DmiListLanguages"},
        {kGetAttribute, 2, 1, "DmiGetAttribute"},
        {0x7777, 0, 0, ""},
    };
    for (const CommandCase& c : commands) {
        r.command = c.command;
        r.requestMode = c.requestMode;
        r.setMode = c.setMode;
        EXPECT_EQ(commandText(r), c.text);
    }
    // A fresh record drops the modes left over from the loop.
    r = DteTelCommand{};
    r.command = kListGroups;
    r.flags = kDteFlagKeysFromRow | kDteFlagClassString | kDteFlagIntendedError;
    r.getDescription = 1;
    r.getPragma = 1;
    EXPECT_EQ(modifiersText(r), "Keyed, Filtered, Description, Pragma, Error");
    // getDescription and getPragma are still 1 from above; it is the command that keeps them out
    // of the text.
    r.command = kGetMultiple;  // no list options of its own
    EXPECT_EQ(modifiersText(r), "Keyed, Filtered, Error");
    r.flags = 0;
    EXPECT_EQ(modifiersText(r), "");
    EXPECT_EQ(errorText(r), "");
    r.flags = kDteFlagIntendedError;
    r.userIntendedError = 0x203;
    // The bracketed code and the space after it make 8 characters. The next check asks only that
    // some text follows, not which.
    EXPECT_EQ(errorText(r).substr(0, 8), "[0x203] ");
    EXPECT_GT(errorText(r).size(), 8u);
}

}  // namespace
}  // namespace workbench
