// How the wizard shows a step: the step-6 skip, the buttons and texts of each step, and the
// lines of each choice list from the engine's queries over the connection's internal database.
#include <cstdio>

#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_queries.h"
#include "resources/string_table.h"
#include "workbench/dmi_command_codes.h"
#include "workbench/key_value_texts.h"
#include "workbench/value_texts.h"
#include "workbench/wizard_model.h"

namespace workbench {

using namespace dmi_command;
using namespace wizard_step;
namespace wc = wizard_control;

namespace {

constexpr unsigned kInvalidSelectionCaption = 24744;
constexpr unsigned kInvalidSelectionText = 24745;
constexpr unsigned kStepWord = 24763;
constexpr unsigned kAllAttributes = 24657;
constexpr unsigned kNoClassFilter = 24658;
constexpr unsigned kNoKeyList = 24671;
constexpr unsigned kUnique = 24588;
constexpr std::size_t kDateLimit = 28;

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

// Which of the choice texts a step empties.
enum Texts : unsigned {
    kSystemText = 1,
    kCommandText = 2,
    kComponentText = 4,
    kGroupText = 8,
    kAttributeText = 16,
    kRowText = 32,
};

// The value step's label and first text by data type (a date starts as the time now).
struct ValuePrompt {
    std::uint32_t type;
    unsigned label;
    const char* initial;
};
constexpr ValuePrompt kValuePrompts[] = {
    {DMI_DATATYPE_COUNTER, 24681, "0"},   {DMI_DATATYPE_COUNTER64, 24684, "0"},   {DMI_DATATYPE_GAUGE, 24682, "0"},
    {DMI_DATATYPE_INTEGER, 24680, "0"},   {DMI_DATATYPE_INTEGER64, 24683, "0"},   {DMI_DATATYPE_OCTETSTRING, 24685, ""},
    {DMI_DATATYPE_DISPLAYSTRING, 24685, ""},
};

struct StepLook {
    std::uint32_t step;
    unsigned instructions;
    unsigned listLabel;  // 0: the label is emptied (or set by the value step)
    unsigned emptied;
};

constexpr StepLook kLooks[] = {
    {kSystem, 24659, 24672, kSystemText | kCommandText | kComponentText | kGroupText | kAttributeText | kRowText},
    {kCommand, 24661, 24674, kCommandText | kComponentText | kGroupText | kAttributeText | kRowText},
    {kRequestMode, 24668, 24687, kGroupText | kAttributeText | kRowText},
    {kComponent, 24660, 24673, kComponentText | kGroupText | kAttributeText | kRowText},
    {kGroup, 24662, 24675, kGroupText | kAttributeText | kRowText},
    {kRow, 24664, 24677, kRowText | kAttributeText},
    {kAttribute, 24663, 24676, kAttributeText},
    {kClassString, 24666, 24679, kGroupText | kAttributeText | kRowText},
    {kValue, 24667, 0, 0},
    {kFileType, 24761, 24752, 0},
    {kFileName, 24760, 0, 0},
    {kLanguage, 24762, 0, 0},
    {kDone, 24665, 0, 0},
};

const StepLook* lookOf(std::uint32_t step) {
    for (const StepLook& l : kLooks) {
        if (l.step == step) return &l;
    }
    return nullptr;
}

bool isListStep(std::uint32_t step) {
    return step == kSystem || step == kCommand || step == kRequestMode || step == kComponent || step == kGroup ||
           step == kRow || step == kAttribute || step == kClassString || step == kFileType;
}

// Steps whose empty list keeps the tester on the step before.
bool emptyListRefused(std::uint32_t step) {
    return step == kComponent || step == kGroup || step == kRow || step == kAttribute || step == kClassString ||
           step == kFileType;
}

void emptyTexts(unsigned which, WizardView& v) {
    if (which & kSystemText) v.system.clear();
    if (which & kCommandText) v.command.clear();
    if (which & kComponentText) v.component.clear();
    if (which & kGroupText) v.group.clear();
    if (which & kAttributeText) v.attribute.clear();
    if (which & kRowText) v.row.clear();
}

std::string rowPrefix(DmiId component, DmiId group, std::uint32_t row) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%lx,0x%lx,R%d: ", static_cast<unsigned long>(component),
                  static_cast<unsigned long>(group), static_cast<int>(row));
    return text;
}

// The row lines of one group; the number of rows added.
std::size_t addGroupRows(DteConnection* connection, DmiId component, DmiId group, std::vector<WizardLine>& lines) {
    DteRequestBlock b;
    b.connection = connection;
    b.componentId = component;
    b.groupId = group;
    const DteGroupInfo* g = DteDbFindGroup(&b);
    if (!g || g->keyCount == 0) return 0;
    // The group's record is replaced by the next group read: keep what the lines need.
    DteGroupInfo keys;
    keys.keyCount = g->keyCount;
    std::vector<DteKeyEntry> keyEntries(g->keys, g->keys + g->keyCount);
    keys.keys = keyEntries.data();
    const std::uint32_t rows = g->rowCount;
    std::size_t added = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
        DteRequestBlock rb = b;
        rb.row = r;
        void* const* values = DteGetRowKeyValues(&rb);
        if (!values) break;  // a row without its key values ends the group's rows
        WizardLine line;
        line.text = rowPrefix(component, group, r) + keyValuesText(keys, values);
        line.isRow = true;
        line.row = {component, group, keys.keyCount, r};
        lines.push_back(std::move(line));
        ++added;
    }
    keys.keys = nullptr;  // the entries' texts are the engine's
    return added;
}

// The rows of every group of the installed components from the component on (First: from the
// database's first; Unique: that component alone).
std::size_t addClassRows(DteConnection* connection, DmiId component, std::uint32_t requestMode,
                         std::vector<WizardLine>& lines) {
    DteRequestBlock walk;
    walk.connection = connection;
    walk.componentId = component;
    const DteComponentInfo* c = requestMode == DMI_FIRST ? DteDbFirstComponent(&walk) : DteDbFindComponent(&walk);
    std::size_t added = 0;
    while (c) {
        const DmiId id = c->id;
        if (c->installed != 0) {
            DteRequestBlock groups;
            groups.connection = connection;
            groups.componentId = id;
            std::vector<DmiId> groupIds;
            for (const DteGroupInfo* g = DteDbFirstGroup(&groups); g; g = DteDbNextGroup(&groups)) {
                groupIds.push_back(g->groupId);
            }
            for (DmiId group : groupIds) added += addGroupRows(connection, id, group, lines);
        }
        if (requestMode == DMI_UNIQUE) break;
        walk.componentId = id;
        walk.cursorKey = id;
        c = DteDbNextComponent(&walk);
    }
    return added;
}

}  // namespace

void WizardModel::prepareValueStep(WizardView& v) const {
    v.listShown = false;
    v.editShown = true;
    v.editText.clear();
    v.editLimit = 0;
    if (choices_.attributeType == DMI_DATATYPE_DATE) {
        v.listLabel = str(24686);
        v.editText = CurrentDmiDate();
        v.editLimit = static_cast<int>(kDateLimit);
    }
    for (const ValuePrompt& p : kValuePrompts) {
        if (p.type != choices_.attributeType) continue;
        v.listLabel = str(p.label);
        v.editText = p.initial;
    }
    v.focus = WizardFocus::Edit;
}

bool WizardModel::fillChoices(std::uint32_t step, WizardView& v) {
    std::vector<WizardLine> lines;
    bool notEmpty = false;
    DteRequestBlock b = queryBlock();
    const bool busy = step == kGroup || step == kRow || step == kAttribute;
    if (busy) host_.setWaitCursor(true);
    switch (step) {
        case kSystem:
            for (std::size_t i = 0; i < connections_.size(); ++i) {
                lines.push_back({DteGetConnectionTarget(connections_[i]), static_cast<std::uint32_t>(i)});
            }
            notEmpty = !lines.empty();
            break;
        case kCommand: {
            const DteCommandTableEntry* table = DteCommandTable();
            if (const std::uint32_t* slots = DteListCandidateCommands(&b)) {
                for (int i = 0; i < kDteCandidateCommandSlots && slots[i] != 0; ++i) {
                    if (slots[i] >= static_cast<std::uint32_t>(kDteCommandTableSlots)) continue;
                    const DteCommandTableEntry& e = table[slots[i]];
                    lines.push_back({e.name ? e.name : "", e.code});
                }
            }
            notEmpty = !lines.empty();
            break;
        }
        case kRequestMode:
            for (unsigned i = 0; i < 3; ++i) lines.push_back({str(kUnique + i), 0});
            notEmpty = true;
            break;
        case kComponent:
            if (const DteComponentInfo* c = DteListCandidateComponents(&b)) {
                for (; c->id != 0; ++c) lines.push_back({c->name ? c->name : "", c->id});
            }
            notEmpty = !lines.empty();
            break;
        case kGroup:
            if (const DteGroupInfo* g = DteListCandidateGroups(&b)) {
                for (; g->groupId != 0; ++g) lines.push_back({g->name ? g->name : "", g->groupId});
            }
            notEmpty = !lines.empty();
            break;
        case kRow: {
            if (choices_.command != kDeleteRow) lines.push_back({str(kNoKeyList), 0});
            const std::size_t rows =
                choices_.command == kListComponentsByClass
                    ? addClassRows(choices_.connection, choices_.componentId, choices_.requestMode, lines)
                    : addGroupRows(choices_.connection, choices_.componentId, choices_.groupId, lines);
            notEmpty = rows > 0;
            break;
        }
        case kAttribute: {
            if (choices_.command == kGetMultiple) lines.push_back({str(kAllAttributes), 0});
            std::size_t attributes = 0;
            if (const DteGroupInfo* g = DteListCandidateGroups(&b)) {
                for (; g->groupId != 0; ++g) {
                    if (g->groupId != choices_.groupId) continue;
                    for (std::uint32_t i = 0; g->keys && i < g->keyCount; ++i, ++attributes) {
                        lines.push_back({g->keys[i].name ? g->keys[i].name : "", g->keys[i].attributeId});
                    }
                    break;
                }
            }
            notEmpty = attributes > 0;
            break;
        }
        case kClassString: {
            DteRequestBlock classes;
            classes.connection = choices_.connection;
            classes.command = choices_.command;
            lines.push_back({str(kNoClassFilter), 0});
            std::size_t groups = 0;
            if (const DteGroupInfo* g = DteListCandidateGroups(&classes)) {
                for (; g->groupId != 0; ++g, ++groups) lines.push_back({g->className ? g->className : "", g->groupId});
            }
            notEmpty = groups > 0;
            break;
        }
        case kFileType:
            if (const DteFileTypeList* types = DteSpGetFileTypes(&b)) {
                for (std::uint32_t i = 0; types->types && i < types->count; ++i) {
                    lines.push_back({fileDataTypeText(types->types[i]), types->types[i]});
                }
            }
            notEmpty = !lines.empty();
            break;
        default:
            break;
    }
    if (busy) host_.setWaitCursor(false);
    if (notEmpty) {
        v.lines = std::move(lines);
        v.listText.clear();
        v.selectedLine = -1;
        v.listShown = true;
        v.editShown = false;
        v.focus = WizardFocus::List;
    } else {
        v.listShown = false;
        v.editShown = false;
        ShowWarningBox(owner_, str(kInvalidSelectionCaption), str(kInvalidSelectionText));
    }
    return notEmpty;
}

void WizardModel::enableStepButtons(std::uint32_t step, WizardView& v) const {
    v.enabled = {wc::kIterationCount};
    const std::uint32_t command = choices_.command;
    v.defaultButton = wc::kNext;
    switch (step) {
        case kSystem:
            v.enabled.insert({wc::kOk, wc::kNext});
            break;
        case kAttribute:
            v.enabled.insert({wc::kNext, wc::kPrev});
            if (command == kGetMultiple) v.enabled.insert(wc::kAddAttr);
            break;
        case kValue:
            v.enabled.insert({wc::kNext, wc::kPrev});
            if (command == kSetMultiple) v.enabled.insert(wc::kAddAttr);
            break;
        case kDone: {
            const WizardStepRow& r = WizardStepTable[static_cast<std::size_t>(row_)];
            if (r.getDescription) v.enabled.insert(wc::kGetDescription);
            if (r.getPragma) v.enabled.insert(wc::kGetPragma);
            if (r.maxCount) {
                v.enabled.insert(wc::kMaxCount);
                v.maxCount = "0";
            }
            v.enabled.insert(wc::kError);
            v.errorChecked = false;
            v.iterationCount = "1";
            if (isMultipleCommand(command)) v.enabled.insert(wc::kAddComp);
            if (isFileCommand(command)) v.enabled.insert(wc::kAddLang);
            if (isSetCommand(command)) v.enabled.insert({wc::kSet, wc::kReserve, wc::kRelease});
            v.enabled.insert({wc::kDone, wc::kPrev});
            v.defaultButton = wc::kDone;
            break;
        }
        default:
            v.enabled.insert({wc::kNext, wc::kPrev});
            break;
    }
}

bool WizardModel::showStep(std::uint32_t step) {
    const StepLook* look = lookOf(step);
    if (!look) return false;
    int position = step == kSystem ? -1 : position_;
    // A command of one attribute on a group without keys has no row to choose: the row step
    // is passed over.
    bool skippedRow = false;
    if (step == kRow && isAttributeCommand(choices_.command)) {
        DteRequestBlock b = queryBlock();
        const DteGroupInfo* g = DteDbFindGroup(&b);
        if (!g || g->keyCount == 0) {
            const std::vector<std::uint32_t> seq = sequence();
            const auto next = static_cast<std::size_t>(position + 2);
            if (position + 2 < 0 || next >= seq.size()) return false;
            skippedRow = true;
            ++position;
            step = seq[next];
            look = lookOf(step);
            if (!look) return false;
        }
    }

    // The new view starts from the one shown; only list steps take new lines.
    std::vector<WizardLine> shownLines = std::move(view_.lines);
    WizardView v = view_;
    view_.lines = std::move(shownLines);
    if (!isListStep(step) && step != kDone) v.lines = view_.lines;
    if (skippedRow) {
        v.row = noKeyListText_;
    }
    const std::uint32_t keyCountBefore = choices_.keyCount, rowIndexBefore = choices_.rowIndex;
    if (skippedRow) choices_.keyCount = choices_.rowIndex = 0;

    if (isListStep(step)) {
        if (step == kRequestMode && choices_.command == kGetMultiple) {
            // The request mode of GetMultiple comes after its group, row and attribute.
        } else {
            emptyTexts(look->emptied, v);
        }
        if (!fillChoices(step, v) && emptyListRefused(step)) {
            choices_.keyCount = keyCountBefore;
            choices_.rowIndex = rowIndexBefore;
            return false;
        }
        v.listLabel = str(look->listLabel);
    } else {
        emptyTexts(look->emptied, v);
        v.listLabel.clear();
    }
    enableStepButtons(step, v);
    v.listEditable = step == kClassString;
    v.instructions = str(look->instructions);
    switch (step) {
        case kValue:
            prepareValueStep(v);
            break;
        case kFileName:
        case kLanguage:
            v.listShown = false;
            v.editShown = true;
            v.editText.clear();
            v.editLimit = 0;
            v.focus = WizardFocus::Edit;
            break;
        case kDone:
            v.lines.clear();
            v.selectedLine = -1;
            v.listText.clear();
            v.listShown = true;
            v.editShown = false;
            v.editText.clear();
            v.focus = WizardFocus::None;
            break;
        default:
            break;
    }
    // A record started by the Error box belongs to the last step; leaving it drops the record,
    // which is filled again from the choices made on the way back.
    if (step != kDone) dropPendingRecord();
    currentStep_ = step;
    position_ = position + 1;
    char title[32];
    std::snprintf(title, sizeof title, "%s %d:", str(kStepWord).c_str(), position_ + 1);
    v.title = title;
    v.linesVersion = view_.linesVersion + 1;
    view_ = std::move(v);
    return true;
}

}  // namespace workbench
