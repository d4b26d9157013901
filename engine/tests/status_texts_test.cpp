// The status texts with their fallbacks, engine codes over DMI statuses, and command names by
// code.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/dte.h"
#include "startup/status_tables.h"

namespace {

TEST(StatusTexts, ExactTextsAndFallbacks)
{
    struct Case {
        DteStatus status;
        const char* text;
    };
    // Codes match as whole numbers, not as bit flags: 0x60000020 | 0x60000040 is 0x60000060, which
    // has no row and gives the fallback. Likewise 0x506 is known while its neighbour 0x507 is not.
    const Case cases[] = {
        {0, "Success"},
        {0x60000D06, " "},
        {0x60000020, "DTE OS Dependent SubSystem did not initialize"},
        {0x60000020 | 0x60000040, "Unknown Error"},
        {0x60000002, "DTE API already open"},
        {0x60000701, "Input memory pointer not found"},
        {0x60000917, "Attribute Value not equal Key Value"},
        {0x60000901, "Insufficient memory for this operation"},
        {0x60000904, "Insufficient memory for this operation"},
        {0xFFFFFFFF, "WILDCARD"},
        {0x506, "RPC General Failure"},
        {0x507, "Unknown Error"},
        {0x10A, "Row Not Found"},
        {1, "More Data Available"},
        {0x1000C, "CI Cannot Find Proc Address"},
        {0xFEFFFFFF, "Unknown Error"},
        {0x12345, "Unknown Error"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(DteErrorText(c.status), c.text) << std::hex << c.status;
        EXPECT_STREQ(DteStatusText(c.status), c.text) << std::hex << c.status;
    }
}

TEST(StatusTexts, EngineCodesWinOverDmiStatusesAndEveryRowIsReachable)
{
    // Every used row reads its own text, except codes that an earlier row already holds.
    for (int i = 0; i < dte_tables::kErrorRowsUsed; ++i) {
        const auto& row = dte_tables::kErrorRows[i];
        // The lookup returns the first row with a code, so a repeated code is expected to give the
        // earliest row's text. If rows 3 and 8 shared a code, row 8 would be compared with the
        // text of row 3.
        int firstIndex = i;
        for (int j = 0; j < i; ++j) {
            if (dte_tables::kErrorRows[j].code == row.code) {
                firstIndex = j;
                break;
            }
        }
        EXPECT_STREQ(DteErrorText(row.code), dte_tables::kErrorRows[firstIndex].text) << std::hex << row.code;
    }
    // There is no allowance for shared codes here: a DMI row whose code also had an engine row
    // with another text would fail.
    for (int i = 1; i < dte_tables::kDmiStatusRowsUsed; ++i) {
        const auto& row = dte_tables::kDmiStatusRows[i];
        EXPECT_STREQ(DteErrorText(row.code), row.text) << std::hex << row.code;
    }
}

TEST(CommandTable, NamesByCodeUnderBothRules)
{
    struct Case {
        DteCommandCode code;
        const char* name;
    };
    const Case cases[] = {
        {0x1001, "DmiRegister"},      {0x1005, "DmiSetConfig"},   {0x2002, "DmiListComponentsByClass"},
        {0x2006, "DmiListAttributes"}, {0x3001, "DmiGetAttribute"}, {0x3006, "DmiDeleteRow"},
        {0x4001, "DmiAddComponent"},  {0x4006, "DmiDeleteGroup"}, {0x5000, "Invalid Cmd"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(DteCommandName(c.code), c.name) << std::hex << c.code;
        EXPECT_STREQ(DteCommandNameForWarning(c.code), c.name) << std::hex << c.code;
    }
    // Unused table slots hold code 0, so looking up 0 must not match one of them.
    EXPECT_STREQ(DteCommandName(0), "Invalid Cmd");
    EXPECT_STREQ(DteCommandNameForWarning(0), "Invalid Cmd");
    const DteCommandTableEntry* table = DteCommandTable();
    int named = 0;
    for (int slot = 0; slot < kDteCommandTableSlots; ++slot) {
        named += table[slot].code != 0 ? 1 : 0;
    }
    EXPECT_EQ(named, 23);
}

}  // namespace
