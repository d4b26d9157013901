// The wizard's navigation: Next, Prev, the Add loops, Done and Cancel, and the commitment of
// each record to the wizard command list.
#include "workbench/wizard_model.h"

#include <cstdio>

#include "dmi/dmistruct.h"
#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_intended_errors.h"
#include "engine/dte_queries.h"
#include "engine/dte_tel.h"
#include "resources/string_table.h"
#include "workbench/dmi_command_codes.h"
#include "workbench/number_fields.h"

namespace workbench {

using namespace dmi_command;
using namespace wizard_step;
namespace wc = wizard_control;

namespace {

constexpr unsigned kNotApplicable = 24627;
constexpr unsigned kOutOfMemoryText = 24626;
constexpr unsigned kConfirmCaption = 24608;
constexpr unsigned kCancelQuestion = 24610;
constexpr unsigned kMainTitle = 2;

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

}  // namespace

WizardModel::WizardModel(std::vector<DteConnection*> connections, DteHandle tel, WizardHost& host, BoxOwner owner)
    : connections_(std::move(connections)), tel_(tel), host_(host), owner_(owner) {}

WizardModel::~WizardModel() { dropPendingRecord(); }

void WizardModel::init() {
    noKeyListText_ = str(kNotApplicable);
    anythingCommitted_ = false;
    commandList_.clear();
    resetWizard();
    choices_.setMode = 0;
    view_.setMode = 0;
    showStep(kSystem);
}

void WizardModel::setInput(const WizardInput& in) {
    view_.selectedLine =
        in.selectedLine >= 0 && static_cast<std::size_t>(in.selectedLine) < view_.lines.size() ? in.selectedLine : -1;
    view_.listText = in.listText;
    view_.editText = in.editText;
    view_.errorChecked = in.errorChecked;
    view_.getPragma = in.getPragma;
    view_.getDescription = in.getDescription;
    view_.setMode = in.setMode >= 0 && in.setMode <= 2 ? in.setMode : 0;
    view_.maxCount = in.maxCount;
    view_.iterationCount = in.iterationCount;
}

WizardInput WizardModel::currentInput() const {
    return {view_.selectedLine,   view_.listText, view_.editText, view_.errorChecked,  view_.getPragma,
            view_.getDescription, view_.setMode,  view_.maxCount, view_.iterationCount};
}

std::vector<std::uint32_t> WizardModel::sequence() const { return wizardSequence(row_); }

std::uint32_t WizardModel::nextInSequence() const {
    const std::vector<std::uint32_t> seq = sequence();
    const auto next = static_cast<std::size_t>(position_ + 1);
    return position_ >= 0 && next < seq.size() ? seq[next] : 0;
}

void WizardModel::addHistory(std::uint32_t step, int position) { history_.push_back({step, position}); }

DteRequestBlock WizardModel::queryBlock() const {
    DteRequestBlock b;
    b.connection = choices_.connection;
    b.command = choices_.command;
    b.requestMode = choices_.requestMode;
    b.componentId = choices_.componentId;
    b.groupId = choices_.groupId;
    b.attributeId = choices_.attributeId;
    return b;
}

// ---- Next ------------------------------------------------------------------------------------

bool WizardModel::storeRow() {
    if (view_.selectedLine < 0) return false;
    const WizardLine& line = view_.lines[static_cast<std::size_t>(view_.selectedLine)];
    if (line.isRow) {
        view_.row = line.text;
        choices_.rowIndex = line.row.rowIndex;
        choices_.keyCount = line.row.keyCount;
        if (choices_.command == kListComponentsByClass) {
            choices_.rowComponentId = line.row.componentId;
            choices_.groupId = line.row.groupId;
        }
    } else {
        view_.row = noKeyListText_;
        choices_.keyCount = 0;
        choices_.rowIndex = 0;
    }
    return true;
}

bool WizardModel::storeAttribute() {
    const bool multiple = isMultipleCommand(choices_.command);
    if (view_.selectedLine >= 0) {
        const WizardLine& line = view_.lines[static_cast<std::size_t>(view_.selectedLine)];
        choices_.attributeId = line.item;
        view_.attribute = line.text;
        if (choices_.command == kGetMultiple) {
            if (view_.selectedLine == 0) {
                choices_.attributes.clear();
            } else if (!choices_.attributes.add(choices_.attributeId, nullptr)) {
                ShowOutOfMemoryBox(owner_);
                return false;
            }
        }
    } else if (!multiple || choices_.attributes.empty()) {
        return false;
    }
    DteRequestBlock b = queryBlock();
    const DteAttributeInfo* a = DteDbFindAttribute(&b);
    choices_.attributeType = a ? a->type : 0;
    return true;
}

bool WizardModel::askNewRowValues() {
    DteRequestBlock b = queryBlock();
    const DteGroupInfo* g = DteDbFindGroup(&b);
    if (!g) return false;
    const std::uint32_t count = g->attributeCount;
    DmiAttributeValues* values = DteAllocAttributeValues(count);
    if (!values) {
        ShowOutOfMemoryBox(owner_);
        return false;
    }
    DteRequestBlock walk = queryBlock();
    std::uint32_t i = 0;
    for (const DteAttributeInfo* a = DteDbFirstAttribute(&walk); a && i < count; a = DteDbNextAttribute(&walk), ++i) {
        values->list[i].id = a->attributeId;
        values->list[i].data.type = a->type;
    }
    values->count = i;
    DteRequestBlock query;
    query.connection = choices_.connection;
    query.componentId = choices_.componentId;
    query.groupId = choices_.groupId;
    std::unique_ptr<DteKeyValueList> keys = host_.askNewRowValues(query, values);
    if (!keys) {
        DteFreeAttributeValues(values, 1);
        return false;
    }
    choices_.newRow.clear();
    choices_.newRow.values = values;
    choices_.newRow.keys = std::move(keys);
    return true;
}

bool WizardModel::storeInput(std::uint32_t step) {
    const int sel = view_.selectedLine;
    const WizardLine* line = sel >= 0 ? &view_.lines[static_cast<std::size_t>(sel)] : nullptr;
    switch (step) {
        case kSystem: {
            if (!line || line->item >= connections_.size()) return false;
            choices_.connection = connections_[line->item];
            choices_.connectionNumber = static_cast<std::uint32_t>(sel) + 1;
            view_.system = DteGetConnectionTarget(choices_.connection);
            return true;
        }
        case kCommand: {
            if (!line) return false;
            choices_.command = line->item;
            view_.command = line->text;
            if (const int r = firstWizardRow(choices_.command); r >= 0) row_ = r;
            return true;
        }
        case kRequestMode:
            if (!line) return false;
            choices_.requestMode = static_cast<std::uint32_t>(sel);
            if (const int r = wizardRowForMode(choices_.command, choices_.requestMode); r >= 0) row_ = r;
            return true;
        case kComponent:
            if (!line) return false;
            choices_.componentId = line->item;
            view_.component = line->text;
            return true;
        case kGroup:
            if (!line) return false;
            choices_.groupId = line->item;
            view_.group = line->text;
            return choices_.command != kAddRow || askNewRowValues();
        case kRow:
            return storeRow();
        case kAttribute:
            return storeAttribute();
        case kClassString:
            if (line) {
                choices_.classOrLanguage = sel == 0 ? std::string() : line->text;
                return true;
            }
            if (view_.listText.empty()) return false;
            choices_.classOrLanguage = view_.listText;
            return true;
        case kValue: {
            choices_.valueText = view_.editText;
            std::unique_ptr<TypedValue> value = ParseAttributeValue(owner_, view_.editText, choices_.attributeType);
            if (!value) {
                prepareValueStep(view_);
                return false;
            }
            if (!choices_.attributes.add(choices_.attributeId, value.get())) {
                ShowOutOfMemoryBox(owner_);
                return false;
            }
            view_.editText.clear();
            return true;
        }
        case kFileType:
            if (!line) return false;
            choices_.fileType = line->item;
            return true;
        case kFileName:
            if (view_.editText.empty()) return false;
            choices_.fileName = view_.editText;
            choices_.files.add(choices_.fileType, choices_.fileName);
            return true;
        case kLanguage:
            choices_.classOrLanguage = view_.editText;
            return true;
        default:
            return false;
    }
}

void WizardModel::nextStep() {
    // The last step has no step after it, whatever presses Next there.
    if (!view_.isEnabled(wc::kNext) || currentStep_ == kDone) return;
    const std::uint32_t left = currentStep_;
    const int leftPosition = position_;
    if (!storeInput(left)) return;
    const std::uint32_t next = nextInSequence();
    if (next == 0) return;
    if (showStep(next) && currentStep_ != left) addHistory(left, leftPosition);
}

// ---- Prev and the Add loops ------------------------------------------------------------------

void WizardModel::prevStep() {
    if (!view_.isEnabled(wc::kPrev) || currentStep_ <= kSystem || history_.empty()) return;
    const WizardHistoryEntry entry = history_.back();
    const int positionBefore = position_;
    history_.pop_back();
    choices_.attributes.clear();
    choices_.files.clear();
    // Back to the place the step had: a step skipped on the way forward is not counted twice.
    position_ = entry.position - 1;
    if (!showStep(entry.step)) {
        history_.push_back(entry);
        position_ = positionBefore;
    }
}

void WizardModel::addComp() {
    if (!view_.isEnabled(wc::kAddComp)) return;
    choices_.setMode = static_cast<std::uint32_t>(view_.setMode);
    if (!commitCommandRecord()) return;
    choices_.attributes.clear();
    choices_.files.clear();
    history_ = {{kSystem, 0}, {kCommand, 1}};
    position_ = 1;
    showStep(kComponent);
}

void WizardModel::addAttr() {
    if (!view_.isEnabled(wc::kAddAttr) || view_.selectedLine < 0) return;
    const WizardLine& line = view_.lines[static_cast<std::size_t>(view_.selectedLine)];
    std::unique_ptr<TypedValue> value;
    if (choices_.command == kGetMultiple && currentStep_ == kAttribute) {
        if (view_.selectedLine == 0) return;  // "all attributes" is no attribute of its own
        choices_.attributeId = line.item;
    } else if (choices_.command == kSetMultiple && currentStep_ == kValue) {
        choices_.valueText = view_.editText;
        value = ParseAttributeValue(owner_, view_.editText, choices_.attributeType);
        if (!value) {
            prepareValueStep(view_);
            return;
        }
    } else {
        return;
    }
    if (!choices_.attributes.add(choices_.attributeId, value.get())) {
        ShowOutOfMemoryBox(owner_);
        return;
    }
    const std::vector<WizardHistoryEntry> historyBefore = history_;
    const int positionBefore = position_;
    if (value) {
        if (!history_.empty()) history_.pop_back();
        --position_;
    }
    --position_;
    if (!showStep(kAttribute)) {
        history_ = historyBefore;
        position_ = positionBefore;
    }
}

void WizardModel::addLang() {
    if (!view_.isEnabled(wc::kAddLang) || history_.size() < 2) return;
    const std::vector<WizardHistoryEntry> historyBefore = history_;
    const int positionBefore = position_;
    history_.pop_back();
    const WizardHistoryEntry fileType = history_.back();
    history_.pop_back();
    position_ = fileType.position - 1;
    if (!showStep(kFileType)) {
        history_ = historyBefore;
        position_ = positionBefore;
    }
}

// ---- Done, Cancel, the Error box -------------------------------------------------------------

bool WizardModel::readOptions(WizardOptions& o) {
    const NumberFieldCheck repeat = checkUnsignedField(view_.iterationCount, 1, 65535);
    if (!repeat.ok) {
        messageBoxPort().show(owner_, BoxIcon::Exclamation, BoxButtons::Ok, str(kMainTitle), repeat.message);
        return false;
    }
    o.repeat = static_cast<std::uint16_t>(repeat.value);
    o.maxCount = 0;
    if (view_.isEnabled(wc::kMaxCount)) {
        const NumberFieldCheck max = checkUnsignedField(view_.maxCount, 0, 0xFFFFFFFFu);
        if (!max.ok) {
            messageBoxPort().show(owner_, BoxIcon::Exclamation, BoxButtons::Ok, str(kMainTitle), max.message);
            return false;
        }
        o.maxCount = max.value;
    }
    o.getPragma = view_.isEnabled(wc::kGetPragma) && view_.getPragma;
    o.getDescription = view_.isEnabled(wc::kGetDescription) && view_.getDescription;
    o.setMode = choices_.setMode;
    return true;
}

void WizardModel::dropPendingRecord() {
    FreeCommandRecord(pending_);
    pending_ = nullptr;
}

bool WizardModel::commitCommandRecord() {
    if (!commandList_.ensure()) {
        ShowStringIdErrorBox(owner_, kOutOfMemoryText);
        return false;
    }
    WizardOptions options;
    if (!readOptions(options)) return false;
    DteTelCommand* record = pending_;
    if (record) {
        std::optional<std::uint32_t> error;
        if (view_.errorChecked && view_.selectedLine >= 0) {
            error = view_.lines[static_cast<std::size_t>(view_.selectedLine)].item;
        }
        RefreshCommandRecord(options, error, *record);
    } else {
        record = NewCommandRecord();
        if (!record || !FillCommandRecord(choices_, options, *record)) {
            FreeCommandRecord(record);
            ShowStringIdErrorBox(owner_, kOutOfMemoryText);
            return false;
        }
    }
    // From here on the record is either the list's or freed here, once.
    pending_ = nullptr;
    const DteStatus status = commandList_.append(record);
    if (status != kDteSuccess) {
        ShowEngineErrorBox(owner_, status);
        FreeCommandRecord(record);
        commandList_.clear();  // the next commitment starts a new list
        return false;
    }
    return true;
}

void WizardModel::done() {
    if (!view_.isEnabled(wc::kDone)) return;
    choices_.setMode = static_cast<std::uint32_t>(view_.setMode);
    if (commitCommandRecord()) {
        DteAddTelStepRecord add;
        add.tel = tel_;
        add.commandList = commandList_.handle();
        const DteStatus status = DteAddTelStep(&add);
        if (status == kDteSuccess) {
            anythingCommitted_ = true;
            resetWizard();
            showStep(kSystem);
        } else {
            ShowEngineErrorBox(owner_, status);
        }
    }
    view_.enabled.insert(wc::kOk);
}

bool WizardModel::cancel() {
    if (anythingCommitted_ && !AskYesNo(owner_, str(kConfirmCaption), str(kCancelQuestion))) return false;
    choices_.attributes.clear();
    resetWizard();
    return true;
}

void WizardModel::errorCheck() {
    if (!view_.isEnabled(wc::kError)) return;
    view_.lines.clear();
    ++view_.linesVersion;
    view_.selectedLine = -1;
    view_.listText.clear();
    if (!view_.errorChecked) return;  // the pending record stays, and so does Prev's state
    // A second tick replaces the record of the first.
    dropPendingRecord();
    pending_ = NewCommandRecord();
    if (!pending_) return;
    WizardOptions options;
    const NumberFieldCheck repeat = checkUnsignedField(view_.iterationCount, 1, 65535);
    options.repeat = repeat.ok ? static_cast<std::uint16_t>(repeat.value) : 1;
    options.setMode = static_cast<std::uint32_t>(view_.setMode);
    if (!FillCommandRecord(choices_, options, *pending_)) {
        dropPendingRecord();
        ShowStringIdErrorBox(owner_, kOutOfMemoryText);
        return;
    }
    view_.editShown = false;
    view_.listShown = true;
    if (const std::uint32_t* errors = DteGetIntendedErrors(pending_)) {
        for (const std::uint32_t* e = errors; *e != 0; ++e) view_.lines.push_back({DteStatusText(*e), *e});
    }
    view_.enabled.erase(wc::kPrev);
}

void WizardModel::choiceSelChange() {
    if (choices_.command == kGetMultiple && currentStep_ == kAttribute) {
        if (view_.selectedLine == 0) {
            view_.enabled.erase(wc::kAddAttr);
        } else {
            view_.enabled.insert(wc::kAddAttr);
        }
    }
}

void WizardModel::resetWizard() {
    choices_.reset();
    view_.setMode = 0;
    view_.iterationCount.assign(1, '1');
    commandList_.clear();
    history_.clear();
    dropPendingRecord();
}

}  // namespace workbench
