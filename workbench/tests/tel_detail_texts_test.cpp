// The TEL detail view's texts as tables: ids in decimal and hexadecimal, errors always in
// hexadecimal, values and key values, the truncation of long strings, modifiers, Prev and Next.
#include <gtest/gtest.h>

#include <cstring>

#include "dmi/dmistruct.h"
#include "engine/dte_tel.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_detail_texts.h"
#include "workbench/wizard_source.h"
#include "workbench/wizard_table.h"

namespace workbench {
namespace {

using namespace dmi_cmd;

// Component 42 "Widget" with group 2 "Ports" (keys 1 and 3 in row 0) and attributes 1 and 3.
class Names final : public TelDetailLookups {
public:
    // A null connection is enough, because the lookups below that take one ignore it; the texts
    // can be tested without a running engine.
    DteConnection* connection(const DteTelCommand&) override { return nullptr; }
    std::string target(DteConnection*) override { return "lab1"; }
    // An id other than 42 has no name, which describeTelRecord reports as componentMissing; the
    // last check of the first test uses id 5 for this.
    std::optional<std::string> componentName(DteConnection*, DmiId c) override {
        if (c == 42) return std::string("Widget");
        return std::nullopt;
    }
    std::optional<std::string> groupName(DteConnection*, DmiId, DmiId g) override {
        if (g == 2) return std::string("Ports");
        return std::nullopt;
    }
    // Ids other than 1 and 3 are unknown. A single record then shows "[9] Unknown", whereas an
    // attribute list drops the line altogether.
    std::optional<std::string> attributeName(DteConnection*, DmiId, DmiId, DmiId a) override {
        if (a == 1) return std::string("Index");
        if (a == 3) return std::string("Speed");
        return std::nullopt;
    }
    // No count for a group other than 2 leads to the "Group info" message in place of the keys.
    std::optional<std::uint32_t> groupKeyCount(DteConnection*, DmiId, DmiId g) override {
        if (g == 2) return 2u;
        return std::nullopt;
    }
    // An empty result for a row other than 0 leads to the "Key list" message.
    std::vector<std::string> rowKeyTexts(DteConnection*, DmiId, DmiId, std::uint32_t row) override {
        if (row == 0) return {"0x1", "0x3"};
        return {};
    }
    // "Unknown Error" marks a code without a status text, and the description then takes errorText
    // instead, as the check with 0x911 shows.
    std::string statusText(std::uint32_t code) override { return code == 0x104 ? "Group not found" : "Unknown Error"; }
    std::string errorText(std::uint32_t) override { return "From the engine's table"; }
};

// Starts from ids that Names knows, so that a test changes only the fields it is about.
DteTelCommand record(DteCommandCode command) {
    DteTelCommand r;
    r.command = command;
    r.componentId = 42;
    r.groupId = 2;
    r.attributeId = 3;
    r.repeat = 1;
    return r;
}

TEST(TelDetail, IdsValuesAndKeys) {
    // The display setting is a global, and the first checks expect decimal ids.
    resetShellGlobals();
    Names names;
    DteTelCommand r = record(kGetAttribute);
    // These two flags give the modifiers "Keyed" and "Error". With the first, the keys are looked
    // up by row: row 0 yields "0x1,0x3", and the count of 2 goes in front as "[2]".
    r.flags = kDteFlagKeysFromRow | kDteFlagIntendedError;
    r.keyCount = 2;
    r.row = 0;
    r.userIntendedError = 0x104;
    // The two numbers are the record's index and the count of records in the step; for 0 of 1 both
    // Prev and Next are off.
    TelDetailTexts t = describeTelRecord(r, 0, 1, names);
    EXPECT_EQ(t.target, "lab1");
    EXPECT_EQ(t.command, "DmiGetAttribute");
    EXPECT_EQ(t.component, "[42] Widget");
    EXPECT_EQ(t.group, "[2] Ports");
    EXPECT_EQ(t.attribute, "[3] Speed");
    EXPECT_EQ(t.keys, "[2] 0x1,0x3");
    EXPECT_EQ(t.iterations, "1");
    EXPECT_EQ(t.error, "[0x104] Group not found");
    EXPECT_EQ(t.modifiers, "Keyed, Error");
    EXPECT_FALSE(t.prevEnabled);
    EXPECT_FALSE(t.nextEnabled);

    SessionSettings.DecimalDisplay = 0;
    r.userIntendedError = 0x911;  // no status text of its own: the engine's error table
    t = describeTelRecord(r, 0, 1, names);
    EXPECT_EQ(t.component, "[0x2a] Widget");
    EXPECT_EQ(t.iterations, "0x1");
    EXPECT_EQ(t.error, "[0x911] From the engine's table");  // always hexadecimal
    // Decimal display is put back because the checks below expect it, as does the next test, which
    // does not reset the globals.
    SessionSettings.DecimalDisplay = 1;

    // Unknown names, keys that cannot be had, an uninstalled component.
    r.attributeId = 9;
    r.row = 5;
    t = describeTelRecord(r, 0, 1, names);
    EXPECT_EQ(t.attribute, "[9] Unknown");
    EXPECT_EQ(t.keys, "Unable to retrieve Key list!");
    // The row is still 5, yet the message changes: the failing group lookup takes precedence over
    // the keys.
    r.groupId = 7;
    EXPECT_EQ(describeTelRecord(r, 0, 1, names).keys, "Unable to retrieve Group info!");
    r.componentId = 5;
    EXPECT_TRUE(describeTelRecord(r, 0, 1, names).componentMissing);
}

TEST(TelDetail, CommandTextsModifiersAndPrevNext) {
    Names names;
    // The mode is printed only for commands that use one. A requestMode of 0, 1 or 7 reads as
    // Unique, First or Next, and a setMode of 1 or 5 as Reserve or Release. DmiGetVersion ignores
    // both numbers, and an unknown command gives an empty text.
    struct Case {
        DteCommandCode command;
        std::uint32_t mode, setMode;
        const char* text;
    };
    const Case cases[] = {
        {kListComponents, 0, 0, "DmiListComponents (Unique)"},
        {kGetMultiple, 1, 0, "DmiGetMultiple (First)"},
        {kListGroups, 7, 0, "DmiListGroups (Next)"},
        {kSetAttribute, 0, 1, "DmiSetAttribute (Reserve)"},
        {kSetMultiple, 0, 5, "DmiSetMultiple (Release)"},
        {kGetVersion, 2, 2, "DmiGetVersion"},
        {0x7777, 0, 0, ""},
    };
    for (const Case& c : cases) {
        DteTelCommand r = record(c.command);
        r.requestMode = c.mode;
        r.setMode = c.setMode;
        EXPECT_EQ(describeTelRecord(r, 0, 1, names).command, c.text) << c.text;
    }
    DteTelCommand list = record(kListComponentsByClass);
    // Filtering by class string is what puts "Filtered" first among the modifiers.
    list.flags = kDteFlagClassString;
    list.getDescription = 1;
    list.getPragma = 1;
    list.maxCount = 12;
    const TelDetailTexts t = describeTelRecord(list, 1, 3, names);
    EXPECT_EQ(t.modifiers, "Filtered, Description, Pragma");
    EXPECT_EQ(t.maxCount, "12");
    EXPECT_EQ(t.group, "");  // not shown for DmiListComponentsByClass
    // A step of three records: both on the second, Next off on the third, Prev off on the first.
    EXPECT_TRUE(t.prevEnabled);
    EXPECT_TRUE(t.nextEnabled);
    EXPECT_FALSE(describeTelRecord(list, 2, 3, names).nextEnabled);
    EXPECT_FALSE(describeTelRecord(list, 0, 3, names).prevEnabled);
    DteTelCommand all = record(kGetMultiple);
    // For DmiGetMultiple an attribute id of 0 stands for all attributes, so no name is looked up.
    all.attributeId = 0;
    EXPECT_EQ(describeTelRecord(all, 0, 1, names).attribute, "--- Get all Attributes ---");
}

TEST(TelDetail, ValueTextsAndTheAttributeList) {
    Names names;
    struct Case {
        DmiDataUnion value;
        const char* text;
    };
    DmiDataUnion c64{};
    c64.type = 2;
    // The high and low halves are printed separately: 1 in the upper 32 bits and 2 in the lower
    // give "0x1:0x2".
    c64.value.counter64 = (std::uint64_t{1} << 32) | 2;
    DmiDataUnion neg{};
    neg.type = 5;
    neg.value.integer = -5;
    DmiDataUnion big{};
    big.type = 1;
    big.value.counter = 0xFFFFFFFF;  // shown as the 32-bit original printed it
    DmiDataUnion none{};
    none.type = 9;
    for (const Case& c : {Case{c64, "0x1:0x2"}, Case{neg, "-5"}, Case{big, "-1"}, Case{none, ""}}) {
        EXPECT_EQ(FormatValue(c.value), c.text) << c.text;
    }
    // Key strings: whole below 51 characters, else 47 and "...".
    const std::string fifty(50, 's'), fiftyOne(51, 's');
    // These strings carry a length and a pointer into fifty and fiftyOne, which therefore have to
    // outlive them. The cut text has 47 + 3 = 50 characters, as long as the longest string shown
    // whole.
    DmiString s50{50, const_cast<char*>(fifty.data())}, s51{51, const_cast<char*>(fiftyOne.data())};
    EXPECT_EQ(wizardKeyText(8, &s50), fifty);
    EXPECT_EQ(wizardKeyText(8, &s51), std::string(47, 's') + "...");
    // In a key the halves are padded to four digits, unlike in FormatValue: 0x12 and 0x34 become
    // "0x0012:0x0034".
    const std::uint64_t wide = (std::uint64_t{0x12} << 32) | 0x34;
    EXPECT_EQ(wizardKeyText(6, &wide), "0x0012:0x0034");

    DteTelCommand set = record(kSetMultiple);
    // The list is allocated by the engine's function, so it is released by the matching
    // DteFreeAttributeValues at the end of this part.
    set.values = DteAllocAttributeValues(3);
    set.values->list[0] = {3, c64};
    set.values->list[1] = {8, neg};  // not in the database: left out of the list
    set.values->list[2] = {1, neg};
    TelDetailTexts t = describeTelRecord(set, 0, 1, names);
    EXPECT_EQ(t.listLabel, "Attribute List:");
    ASSERT_EQ(t.list.size(), 2u);
    EXPECT_EQ(t.list[0].text, "0x3 (3) : Speed");
    EXPECT_EQ(t.list[1].text, "0x1 (1) : Index");
    EXPECT_EQ(t.attribute, "[3] Speed");
    EXPECT_EQ(t.value, "0x1:0x2");
    selectDetailLine(set, 1, t, names);
    EXPECT_EQ(t.attribute, "[1] Index");
    EXPECT_EQ(t.value, "-5");
    DteFreeAttributeValues(set.values, 1);

    DteTelCommand add = record(kAddComponent);
    add.files = DteAllocFileDataList(2);
    DteSetDmiStringText(&add.files->list[0].fileData, "/mifs/a.mif");
    DteSetDmiStringText(&add.files->list[1].fileData, "/mifs/b.mif");
    // The file type decides the words in the list: 3 gives "DMI MIF File Data". The number in
    // front is the line's position counted from 1.
    add.files->list[0].fileType = 2;
    add.files->list[1].fileType = 3;
    t = describeTelRecord(add, 0, 1, names);
    EXPECT_EQ(t.listLabel, "File List:");
    ASSERT_EQ(t.list.size(), 2u);
    EXPECT_EQ(t.list[1].text, "2 : DMI MIF File Data");
    EXPECT_EQ(t.installFile, "/mifs/a.mif");
    selectDetailLine(add, 1, t, names);
    EXPECT_EQ(t.installFile, "/mifs/b.mif");
    DteFreeFileDataList(add.files, 1);
}

}  // namespace
}  // namespace workbench
