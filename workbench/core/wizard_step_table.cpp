// The wizard's step table and file data type table.
#include "workbench/wizard_step_table.h"

#include "resources/string_table.h"
#include "workbench/dmi_command_codes.h"

namespace workbench {

using namespace dmi_command;

const std::array<WizardStepRow, kWizardStepRows + 1> WizardStepTable = {{
    {kRegister, 0, 0, 0, 0, {14, 0, 0, 0, 0, 0}},
    {kUnregister, 0, 0, 0, 0, {14, 0, 0, 0, 0, 0}},
    {kGetVersion, 0, 0, 0, 0, {14, 0, 0, 0, 0, 0}},
    {kGetConfig, 0, 0, 0, 0, {14, 0, 0, 0, 0, 0}},
    {kSetConfig, 0, 0, 0, 0, {13, 14, 0, 0, 0, 0}},
    {kListComponents, 0, 1, 1, 1, {3, 4, 14, 0, 0, 0}},
    {kListComponents, 1, 1, 1, 1, {3, 14, 0, 0, 0, 0}},
    {kListComponents, 2, 1, 1, 1, {3, 4, 14, 0, 0, 0}},
    {kListComponentsByClass, 0, 1, 1, 1, {3, 4, 9, 6, 14, 0}},
    {kListComponentsByClass, 1, 1, 1, 1, {3, 9, 6, 14, 0, 0}},
    {kListComponentsByClass, 2, 1, 1, 1, {3, 4, 9, 6, 14, 0}},
    {kListGroups, 0, 1, 1, 1, {3, 4, 5, 14, 0, 0}},
    {kListGroups, 1, 1, 1, 1, {3, 4, 14, 0, 0, 0}},
    {kListGroups, 2, 1, 1, 1, {3, 4, 5, 14, 0, 0}},
    {kListAttributes, 0, 1, 1, 1, {3, 4, 5, 7, 14, 0}},
    {kListAttributes, 1, 1, 1, 1, {3, 4, 5, 14, 0, 0}},
    {kListAttributes, 2, 1, 1, 1, {3, 4, 5, 7, 14, 0}},
    {kListLanguages, 0, 0, 0, 1, {4, 14, 0, 0, 0, 0}},
    {kListClassNames, 0, 0, 0, 1, {4, 14, 0, 0, 0, 0}},
    {kGetAttribute, 0, 0, 0, 0, {4, 5, 6, 7, 14, 0}},
    {kSetAttribute, 0, 0, 0, 0, {4, 5, 6, 7, 10, 14}},
    {kGetMultiple, 0, 0, 0, 0, {4, 5, 6, 7, 3, 14}},
    {kGetMultiple, 1, 0, 0, 0, {4, 5, 6, 7, 3, 14}},
    {kGetMultiple, 2, 0, 0, 0, {4, 5, 6, 7, 3, 14}},
    {kSetMultiple, 0, 0, 0, 0, {4, 5, 6, 7, 10, 14}},
    {kAddRow, 0, 0, 0, 0, {4, 5, 14, 0, 0, 0}},
    {kDeleteRow, 0, 0, 0, 0, {4, 5, 6, 14, 0, 0}},
    {kAddComponent, 0, 0, 0, 0, {11, 12, 14, 0, 0, 0}},
    {kAddLanguage, 0, 0, 0, 0, {4, 11, 12, 14, 0, 0}},
    {kAddGroup, 0, 0, 0, 0, {4, 11, 12, 14, 0, 0}},
    {kDeleteComponent, 0, 0, 0, 0, {4, 14, 0, 0, 0, 0}},
    {kDeleteLanguage, 0, 0, 0, 0, {4, 13, 14, 0, 0, 0}},
    {kDeleteGroup, 0, 0, 0, 0, {4, 5, 14, 0, 0, 0}},
    {0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0}},
}};

const std::array<FileDataTypeRow, kFileDataTypes> FileDataTypeTable = {{
    {0, 24719},
    {1, 24719},
    {2, 24736},
    {3, 24737},
    {4, 24740},
    {5, 24741},
    {6, 24738},
    {7, 24739},
    {8, 24742},
    {9, 24743},
}};

int firstWizardRow(DteCommandCode command) {
    for (int i = 0; i < kWizardStepRows; ++i) {
        if (WizardStepTable[static_cast<std::size_t>(i)].command == command) return i;
    }
    return -1;
}

int wizardRowForMode(DteCommandCode command, std::uint32_t requestMode) {
    const int first = firstWizardRow(command);
    if (first < 0) return -1;
    const auto row = static_cast<std::size_t>(first) + requestMode;
    if (requestMode < 3 && row < static_cast<std::size_t>(kWizardStepRows) && WizardStepTable[row].command == command) {
        return static_cast<int>(row);
    }
    return first;
}

std::vector<std::uint32_t> wizardSequence(int row) {
    std::vector<std::uint32_t> steps{wizard_step::kSystem, wizard_step::kCommand};
    if (row < 0 || row >= kWizardStepRows) return steps;
    for (std::uint32_t s : WizardStepTable[static_cast<std::size_t>(row)].steps) {
        if (s == 0) break;
        steps.push_back(s);
        if (s == wizard_step::kDone) break;
    }
    return steps;
}

std::string fileDataTypeText(std::uint32_t code) {
    const unsigned id =
        code < FileDataTypeTable.size() ? FileDataTypeTable[code].stringId : FileDataTypeTable[0].stringId;
    return std::string(resources::loadString(id));
}

}  // namespace workbench
