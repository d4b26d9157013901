// The build-a-test-list wizard's constant tables: which steps each DMI command (and request mode)
// asks for and which options it offers, and the texts of the file data types.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/dte_types.h"

namespace workbench {

// The wizard's steps (there is no step 8).
namespace wizard_step {
inline constexpr std::uint32_t kSystem = 1;
inline constexpr std::uint32_t kCommand = 2;
inline constexpr std::uint32_t kRequestMode = 3;
inline constexpr std::uint32_t kComponent = 4;
inline constexpr std::uint32_t kGroup = 5;
inline constexpr std::uint32_t kRow = 6;
inline constexpr std::uint32_t kAttribute = 7;
inline constexpr std::uint32_t kClassString = 9;
inline constexpr std::uint32_t kValue = 10;
inline constexpr std::uint32_t kFileType = 11;
inline constexpr std::uint32_t kFileName = 12;
inline constexpr std::uint32_t kLanguage = 13;
inline constexpr std::uint32_t kDone = 14;
}  // namespace wizard_step

// The DMI commands by code.
namespace dmi_cmd {
inline constexpr DteCommandCode kRegister = 0x1001, kUnregister = 0x1002, kGetVersion = 0x1003,
                                kGetConfig = 0x1004, kSetConfig = 0x1005;
inline constexpr DteCommandCode kListComponents = 0x2001, kListComponentsByClass = 0x2002,
                                kListLanguages = 0x2003, kListClassNames = 0x2004, kListGroups = 0x2005,
                                kListAttributes = 0x2006;
inline constexpr DteCommandCode kGetAttribute = 0x3001, kSetAttribute = 0x3002, kGetMultiple = 0x3003,
                                kSetMultiple = 0x3004, kAddRow = 0x3005, kDeleteRow = 0x3006;
inline constexpr DteCommandCode kAddComponent = 0x4001, kAddLanguage = 0x4002, kAddGroup = 0x4003,
                                kDeleteComponent = 0x4004, kDeleteLanguage = 0x4005, kDeleteGroup = 0x4006;
}  // namespace dmi_cmd

// One row: the command, the request mode of the row, whether Get Description, Get Pragma and
// Max Count are offered, and the steps after step 2, ending with 14 (padded with 0).
struct WizardTableRow {
    DteCommandCode code;
    std::uint32_t mode;
    std::uint32_t description;
    std::uint32_t pragma;
    std::uint32_t maxCount;
    std::array<std::uint32_t, 6> steps;
};

inline constexpr std::size_t kWizardTableRows = 33;
// The 33 rows, then a row whose command code is 0.
const std::array<WizardTableRow, kWizardTableRows + 1>& wizardStepTable();
// The first row of the command; -1 when it has none.
int firstWizardRow(DteCommandCode code);
// A row's whole sequence: step 1, step 2, then its steps up to and including 14.
std::vector<std::uint32_t> wizardSequence(const WizardTableRow& row);

// The file data types 0-9 with their texts ("DMI MIF File Name", ...; 0 and 1 "Reserved").
struct FileDataType {
    std::uint32_t code;
    unsigned stringId;
};
const std::array<FileDataType, 10>& fileDataTypeTable();
// The text of a type code; "Reserved" beyond the table.
std::string fileDataTypeText(std::uint32_t code);

// Which commands are which (for the wizard's step rules and the records).
bool isAttributeCommand(DteCommandCode code);   // Get/SetAttribute, Get/SetMultiple
bool isSetCommand(DteCommandCode code);         // SetAttribute, SetMultiple
bool isListWithOptions(DteCommandCode code);    // the four list commands with description/pragma
bool isFileCommand(DteCommandCode code);        // AddComponent, AddLanguage, AddGroup

}  // namespace workbench
