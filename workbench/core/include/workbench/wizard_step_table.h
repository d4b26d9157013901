// The fixed tables of the build-a-test-list wizard: the steps each command asks for in each of
// its request modes, with the options its last step offers, and the file data types by code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dte_types.h"

namespace workbench {

// The wizard's steps. There is no step 8.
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

// One row: the command, the request mode the row stands for, whether the last step offers Get
// Description, Get Pragma and Max Count (1) or not (0), and the steps after step 2, in order,
// ending with step 14 and padded with 0.
struct WizardStepRow {
    DteCommandCode command;
    std::uint32_t requestMode;
    std::uint32_t getDescription;
    std::uint32_t getPragma;
    std::uint32_t maxCount;
    std::array<std::uint32_t, 6> steps;
};

inline constexpr int kWizardStepRows = 33;
// The 33 rows (those of one command consecutive, in the order of their modes), then a row whose
// command is 0.
extern const std::array<WizardStepRow, kWizardStepRows + 1> WizardStepTable;

// The index of the command's first row; -1 when the table has none.
int firstWizardRow(DteCommandCode command);
// The index of the command's row for the request mode: its first row plus the mode when that
// row is still the command's, else its first row; -1 when the table has none.
int wizardRowForMode(DteCommandCode command, std::uint32_t requestMode);
// The row's sequence of steps: 1, 2, then the row's steps up to and including 14.
std::vector<std::uint32_t> wizardSequence(int row);

// File data types by code (each row's code equals its index), with the ids of their texts.
struct FileDataTypeRow {
    std::uint32_t code;
    unsigned stringId;
};
inline constexpr int kFileDataTypes = 10;
extern const std::array<FileDataTypeRow, kFileDataTypes> FileDataTypeTable;
// The text of a file data type; "Reserved" for a code beyond the table.
std::string fileDataTypeText(std::uint32_t code);

}  // namespace workbench
