// The wizard's step table and the file data types.
#include "workbench/wizard_table.h"

#include "resources/string_table.h"

namespace workbench {

using namespace dmi_cmd;

// The table is built on the first call and lives until the program ends, so references to it stay
// valid. It has one entry more than kWizardTableRows. Rows of one command stand together, their
// second field counting up from 0, and 14 ends the step list of each row that has a command.
const std::array<WizardTableRow, kWizardTableRows + 1>& wizardStepTable() {
    static const std::array<WizardTableRow, kWizardTableRows + 1> table = {{
        {kRegister, 0, 0, 0, 0, {14}},
        {kUnregister, 0, 0, 0, 0, {14}},
        {kGetVersion, 0, 0, 0, 0, {14}},
        {kGetConfig, 0, 0, 0, 0, {14}},
        {kSetConfig, 0, 0, 0, 0, {13, 14}},
        {kListComponents, 0, 1, 1, 1, {3, 4, 14}},
        {kListComponents, 1, 1, 1, 1, {3, 14}},
        {kListComponents, 2, 1, 1, 1, {3, 4, 14}},
        {kListComponentsByClass, 0, 1, 1, 1, {3, 4, 9, 6, 14}},
        {kListComponentsByClass, 1, 1, 1, 1, {3, 9, 6, 14}},
        {kListComponentsByClass, 2, 1, 1, 1, {3, 4, 9, 6, 14}},
        {kListGroups, 0, 1, 1, 1, {3, 4, 5, 14}},
        {kListGroups, 1, 1, 1, 1, {3, 4, 14}},
        {kListGroups, 2, 1, 1, 1, {3, 4, 5, 14}},
        {kListAttributes, 0, 1, 1, 1, {3, 4, 5, 7, 14}},
        {kListAttributes, 1, 1, 1, 1, {3, 4, 5, 14}},
        {kListAttributes, 2, 1, 1, 1, {3, 4, 5, 7, 14}},
        {kListLanguages, 0, 0, 0, 1, {4, 14}},
        {kListClassNames, 0, 0, 0, 1, {4, 14}},
        {kGetAttribute, 0, 0, 0, 0, {4, 5, 6, 7, 14}},
        {kSetAttribute, 0, 0, 0, 0, {4, 5, 6, 7, 10, 14}},
        {kGetMultiple, 0, 0, 0, 0, {4, 5, 6, 7, 3, 14}},
        {kGetMultiple, 1, 0, 0, 0, {4, 5, 6, 7, 3, 14}},
        {kGetMultiple, 2, 0, 0, 0, {4, 5, 6, 7, 3, 14}},
        {kSetMultiple, 0, 0, 0, 0, {4, 5, 6, 7, 10, 14}},
        {kAddRow, 0, 0, 0, 0, {4, 5, 14}},
        {kDeleteRow, 0, 0, 0, 0, {4, 5, 6, 14}},
        {kAddComponent, 0, 0, 0, 0, {11, 12, 14}},
        {kAddLanguage, 0, 0, 0, 0, {4, 11, 12, 14}},
        {kAddGroup, 0, 0, 0, 0, {4, 11, 12, 14}},
        {kDeleteComponent, 0, 0, 0, 0, {4, 14}},
        {kDeleteLanguage, 0, 0, 0, 0, {4, 13, 14}},
        {kDeleteGroup, 0, 0, 0, 0, {4, 5, 14}},
        {0, 0, 0, 0, 0, {}},
    }};
    return table;
}

// Gives the index of the first row for a code, so kListGroups yields 11 and its other two rows
// follow at 12 and 13. The result is -1 for a code without a row and must be tested before it is
// used as an index.
int firstWizardRow(DteCommandCode code) {
    const auto& table = wizardStepTable();
    // The bound leaves out the array's final entry, so an all-zero closing row cannot match.
    for (std::size_t i = 0; i < kWizardTableRows; ++i) {
        if (table[i].code == code) return static_cast<int>(i);
    }
    return -1;
}

// The two opening steps are common to all commands and are not stored in the rows. An all-zero row
// therefore gives just kSystem and kCommand.
std::vector<std::uint32_t> wizardSequence(const WizardTableRow& row) {
    std::vector<std::uint32_t> sequence{wizard_step::kSystem, wizard_step::kCommand};
    for (std::uint32_t step : row.steps) {
        // Zero marks an unused slot, so it has to be tested before the push.
        if (step == 0) break;
        sequence.push_back(step);
        // Tested after the push, so that kDone itself is the last entry of the sequence.
        if (step == wizard_step::kDone) break;
    }
    return sequence;
}

// Each entry's first number equals its position, because fileDataTypeText indexes by code instead
// of searching. Keep that order when adding entries.
const std::array<FileDataType, 10>& fileDataTypeTable() {
    static const std::array<FileDataType, 10> table = {{
        {0, 24719}, {1, 24719}, {2, 24736}, {3, 24737}, {4, 24740},
        {5, 24741}, {6, 24738}, {7, 24739}, {8, 24742}, {9, 24743},
    }};
    return table;
}

// A code past the table falls back to the text of codes 0 and 1: 9 loads string 24743, 10 loads
// 24719.
std::string fileDataTypeText(std::uint32_t code) {
    const auto& table = fileDataTypeTable();
    return std::string(resources::loadString(code < table.size() ? table[code].stringId : 24719));
}

bool isAttributeCommand(DteCommandCode c) {
    return c == kGetAttribute || c == kSetAttribute || c == kGetMultiple || c == kSetMultiple;
}
bool isSetCommand(DteCommandCode c) { return c == kSetAttribute || c == kSetMultiple; }
// These commands have three table rows each. kGetMultiple has three as well but is not counted
// here.
bool isListWithOptions(DteCommandCode c) {
    return c == kListComponents || c == kListComponentsByClass || c == kListGroups || c == kListAttributes;
}
// The commands whose rows contain steps 11 and 12; kAddRow has neither.
bool isFileCommand(DteCommandCode c) { return c == kAddComponent || c == kAddLanguage || c == kAddGroup; }

}  // namespace workbench
