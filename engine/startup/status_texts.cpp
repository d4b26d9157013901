// Status texts and command names.
#include "engine/dte.h"
#include "startup/status_tables.h"

namespace {

using dte_tables::TextRow;

// Walks the used rows; a status found in none of them meets the first filler row.
const char* lookUp(const TextRow* rows, int used, DteStatus status)
{
    for (int i = 0; i < used; ++i) {
        if (rows[i].code == status) {
            return rows[i].text;
        }
        if (rows[i].code == dte_tables::kFillerCode) {
            break;
        }
    }
    return nullptr;
}

constexpr DteCommandTableEntry kInvalid{0, "Invalid Cmd"};

constexpr DteCommandTableEntry kCommands[kDteCommandTableSlots] = {
    kInvalid,
    {0x1001, "DmiRegister"},
    {0x1002, "DmiUnregister"},
    {0x1003, "DmiGetVersion"},
    {0x1004, "DmiGetConfig"},
    {0x1005, "DmiSetConfig"},
    {0x2001, "DmiListComponents"},
    {0x2002, "DmiListComponentsByClass"},
    {0x2003, "DmiListLanguages"},
    {0x2004, "DmiListClassNames"},
    {0x2005, "DmiListGroups"},
    {0x2006, "DmiListAttributes"},
    {0x3001, "DmiGetAttribute"},
    {0x3002, "DmiSetAttribute"},
    {0x3003, "DmiGetMultiple"},
    {0x3004, "DmiSetMultiple"},
    {0x3005, "DmiAddRow"},
    {0x3006, "DmiDeleteRow"},
    {0x4001, "DmiAddComponent"},
    {0x4002, "DmiAddLanguage"},
    {0x4003, "DmiAddGroup"},
    {0x4004, "DmiDeleteComponent"},
    {0x4005, "DmiDeleteLanguage"},
    {0x4006, "DmiDeleteGroup"},
    kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid,
    kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid,
};

}  // namespace

const char* DteErrorText(DteStatus status)
{
    if (const char* text = lookUp(dte_tables::kErrorRows, dte_tables::kErrorRowsUsed, status)) {
        return text;
    }
    if (const char* text = lookUp(dte_tables::kDmiStatusRows, dte_tables::kDmiStatusRowsUsed, status)) {
        return text;
    }
    return dte_tables::kUnknownText;
}

const char* DteStatusText(DteStatus status) { return DteErrorText(status); }

const DteCommandTableEntry* DteCommandTable() { return kCommands; }

const char* DteCommandName(DteCommandCode code)
{
    for (const DteCommandTableEntry& entry : kCommands) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return kInvalid.name;
}

const char* DteCommandNameForWarning(DteCommandCode code)
{
    for (int slot = 1; slot < kDteCommandTableSlots && kCommands[slot].code != 0; ++slot) {
        if (kCommands[slot].code == code) {
            return kCommands[slot].name;
        }
    }
    return kInvalid.name;
}
