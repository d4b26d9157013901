// The wizard's steps: showing each with its list, taking the tester's input, the Prev history,
// the Add loops, and Done, which commits the records and adds one TEL step.
#include "workbench/wizard_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "resources/string_table.h"
#include "workbench/message_port.h"
#include "workbench/value_texts.h"
#include "workbench/wizard_table.h"

namespace workbench {
namespace {

using namespace wizard_step;
using namespace wizard_control;
using namespace dmi_cmd;

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

// The instructions and list label of each step.
struct StepTexts {
    std::uint32_t step;
    unsigned instructions;
    unsigned label;  // 0: emptied
};
constexpr StepTexts kStepTexts[] = {
    {kSystem, 24659, 24672},  {kCommand, 24661, 24674},   {kRequestMode, 24668, 24687},
    {kComponent, 24660, 24673}, {kGroup, 24662, 24675},   {kRow, 24664, 24677},
    {kAttribute, 24663, 24676}, {kClassString, 24666, 24679}, {kValue, 24667, 0},
    {kFileType, 24761, 24752}, {kFileName, 24760, 0},     {kLanguage, 24762, 0},
    {kDone, 24665, 0},
};

const StepTexts* textsOf(std::uint32_t step) {
    for (const StepTexts& t : kStepTexts) {
        if (t.step == step) return &t;
    }
    return nullptr;
}

bool listStepMayBeEmpty(std::uint32_t step) { return step == kSystem || step == kCommand; }
bool isListStep(std::uint32_t step) {
    return step == kSystem || step == kCommand || step == kRequestMode || step == kComponent || step == kGroup ||
           step == kRow || step == kAttribute || step == kClassString || step == kFileType;
}

// A typed value as a DMI data union whose string or date is its own.
bool unionOf(const TypedValue& v, DmiDataUnion& out) {
    out = DmiDataUnion{};
    out.type = v.dataType;
    switch (v.dataType) {
        case 1: out.value.counter = v.u32; return true;
        case 3: out.value.gauge = v.u32; return true;
        case 5: out.value.integer = static_cast<std::int32_t>(v.u32); return true;
        case 2: out.value.counter64 = v.u64; return true;
        case 6: out.value.integer64 = static_cast<std::int64_t>(v.u64); return true;
        case 7:
        case 8: {
            DmiString text{static_cast<std::uint32_t>(v.dmiString.size()), const_cast<char*>(v.dmiString.data())};
            DmiString* copy = nullptr;
            if (DteCopyDmiString(&copy, &text) == 0) return false;
            out.value.str = copy;
            return true;
        }
        case 11: {
            auto* date = static_cast<DmiDate*>(std::malloc(sizeof(DmiDate)));
            if (!date) return false;
            std::memcpy(date->bytes, v.date.data(), sizeof date->bytes);
            out.value.date = date;
            return true;
        }
        default: return true;
    }
}

// A copy of a data union with its own string or date.
bool copyUnion(const DmiDataUnion& in, DmiDataUnion& out) {
    out = in;
    if ((in.type == 7 || in.type == 8) && in.value.str) {
        out.value.str = nullptr;
        return DteCopyDmiString(&out.value.str, in.value.str) != 0;
    }
    if (in.type == 11 && in.value.date) {
        out.value.date = static_cast<DmiDate*>(std::malloc(sizeof(DmiDate)));
        if (!out.value.date) return false;
        *out.value.date = *in.value.date;
    }
    return true;
}

char* copyText(const std::string& s) { return strdup(s.c_str()); }

}  // namespace

WizardModel::WizardModel(WizardSource& source, DteHandle tel) : source_(source), tel_(tel) {}

WizardModel::~WizardModel() {
    clearAttributes();
    clearFiles();
    freeCommandList();
    DteFreeAttributeValues(rowValues_, 1);
    delete rowKeys_;
}

WizardQuery WizardModel::query() const {
    WizardQuery q;
    q.connection = connection_;
    q.command = command_;
    q.requestMode = requestMode_;
    q.componentId = componentId_;
    q.groupId = groupId_;
    q.attributeId = attributeId_;
    return q;
}

void WizardModel::start() {
    committed_ = false;
    freeCommandList();
    recordCount_ = 0;
    reset();
    showStep(kSystem, 0);
}

void WizardModel::freeCommandList() {
    if (commandList_ != 0) DteFreeCommandList(commandList_);
    commandList_ = 0;
    recordCount_ = 0;
}

void WizardModel::reset() {
    componentId_ = groupId_ = attributeId_ = 0;
    keyCount_ = rowIndex_ = 0;
    rowComponentId_ = 0;
    attributeType_ = 0;
    command_ = 0;
    classOrLanguage_.clear();
    requestMode_ = 1;
    freeCommandList();
    history_.clear();
    clearAttributes();
    clearFiles();
    DteFreeAttributeValues(rowValues_, 1);
    rowValues_ = nullptr;
    delete rowKeys_;
    rowKeys_ = nullptr;
    errorChecked_ = false;
    errorCodes_.clear();
    ++screen_.optionsReset;  // Iteration Count back to 1
    setRow(0);
}

void WizardModel::setRow(int row) {
    row_ = row;
    sequence_ = wizardSequence(wizardStepTable()[static_cast<std::size_t>(row)]);
}

void WizardModel::clearAttributes() {
    for (DmiAttributeData& a : attributes_) DteFreeDataUnion(&a.data, 0);
    attributes_.clear();
}

void WizardModel::clearFiles() {
    for (DmiFileDataInfo& f : files_) DteFreeDmiString(f.fileData);
    files_.clear();
}

// ---- showing a step --------------------------------------------------------------------------

bool WizardModel::fillChoices(std::uint32_t step) {
    const WizardQuery q = query();
    std::vector<WizardLine> lines;
    rowLines_.clear();
    rowListHasNone_ = false;
    bool empty = false;
    switch (step) {
        case kSystem: {
            systems_ = source_.systems();
            for (std::size_t i = 0; i < systems_.size(); ++i) lines.push_back({systems_[i].first, i});
            break;
        }
        case kCommand: lines = source_.commands(q); break;
        case kRequestMode:
            lines = {{str(24588), 0}, {str(24589), 1}, {str(24590), 2}};
            break;
        case kComponent: lines = source_.components(q); break;
        case kGroup: lines = source_.groups(q); break;
        case kRow: {
            const std::vector<WizardRowLine> rows = source_.rows(q);
            empty = rows.empty();
            if (command_ != kDeleteRow) {
                lines.push_back({str(24671), 0});
                rowLines_.push_back({});
                rowListHasNone_ = true;
            }
            for (const WizardRowLine& r : rows) {
                lines.push_back({r.text, rowLines_.size()});
                rowLines_.push_back(r.record);
            }
            break;
        }
        case kAttribute: {
            const std::vector<WizardLine> attributes = source_.groupAttributes(q);
            empty = attributes.empty();
            if (command_ == kGetMultiple) lines.push_back({str(24657), 0});
            lines.insert(lines.end(), attributes.begin(), attributes.end());
            break;
        }
        case kClassString: {
            const std::vector<WizardLine> classes = source_.classStrings(q);
            empty = classes.empty();
            lines.push_back({str(24658), 0});
            lines.insert(lines.end(), classes.begin(), classes.end());
            break;
        }
        case kFileType: lines = source_.fileTypes(q); break;
        default: break;
    }
    if (step != kRow && step != kAttribute && step != kClassString) empty = lines.empty();
    if (empty && !listStepMayBeEmpty(step)) {
        ShowWarningBox(nullptr, str(24744), str(24745));
        return false;
    }
    lines_ = std::move(lines);
    return true;
}

void WizardModel::prepareValueStep() {
    screen_.listShown = false;
    screen_.editShown = true;
    screen_.editLimit = 0;
    switch (attributeType_) {
        case 1: screen_.listLabel = str(24681); screen_.editText = "0"; break;
        case 2: screen_.listLabel = str(24684); screen_.editText = "0"; break;
        case 3: screen_.listLabel = str(24682); screen_.editText = "0"; break;
        case 5: screen_.listLabel = str(24680); screen_.editText = "0"; break;
        case 6: screen_.listLabel = str(24683); screen_.editText = "0"; break;
        case 7:
        case 8: screen_.listLabel = str(24685); screen_.editText.clear(); break;
        case 11:
            screen_.listLabel = str(24686);
            screen_.editText = CurrentDmiDate();
            screen_.editLimit = 28;
            break;
        default: screen_.editText.clear(); break;
    }
}

void WizardModel::enableStepControls(std::uint32_t step) {
    std::set<unsigned>& e = screen_.enabled;
    e.clear();
    switch (step) {
        case kSystem:
            e = {kOk, kNext};
            screen_.defaultButton = kNext;
            break;
        case kDone: {
            const WizardTableRow& row = wizardStepTable()[static_cast<std::size_t>(row_)];
            if (row.description) e.insert(kDescription);
            if (row.pragma) e.insert(kPragma);
            if (row.maxCount) e.insert(kMaxCount);
            e.insert(kError);
            if (command_ == kGetMultiple || command_ == kSetMultiple) e.insert(kAddComp);
            if (isFileCommand(command_)) e.insert(kAddLang);
            if (isSetCommand(command_)) e.insert({kSet, kReserve, kRelease});
            e.insert({kDoneButton, kPrev});
            screen_.defaultButton = kDoneButton;
            break;
        }
        default:
            e = {kNext, kPrev};
            if ((step == kAttribute && command_ == kGetMultiple) || (step == kValue && command_ == kSetMultiple)) {
                e.insert(kAddAttr);
            }
            screen_.defaultButton = kNext;
            break;
    }
}

bool WizardModel::showStep(std::uint32_t step, int position) {
    // The row step of an attribute command on a group without keys is passed over.
    if (step == kRow && isAttributeCommand(command_) && !source_.groupHasKeys(query())) {
        keyCount_ = 0;
        rowIndex_ = 0;
        screen_.row = str(24627);
        if (static_cast<std::size_t>(position + 1) >= sequence_.size()) return false;
        ++position;
        step = sequence_[static_cast<std::size_t>(position)];
    }
    if (isListStep(step) && !fillChoices(step)) return false;

    WizardScreen& s = screen_;
    const StepTexts* texts = textsOf(step);
    s.instructions = texts ? str(texts->instructions) : std::string();
    if (texts && texts->label != 0) s.listLabel = str(texts->label);
    if (step == kFileName || step == kLanguage || step == kDone) s.listLabel.clear();
    auto clear = [](std::initializer_list<std::string*> fields) {
        for (std::string* f : fields) f->clear();
    };
    switch (step) {
        case kSystem: clear({&s.system, &s.command, &s.component, &s.group, &s.attribute, &s.row}); break;
        case kCommand: clear({&s.command, &s.component, &s.group, &s.attribute, &s.row}); break;
        case kRequestMode:
            if (command_ != kGetMultiple) clear({&s.group, &s.attribute, &s.row});
            break;
        case kComponent: clear({&s.component, &s.group, &s.attribute, &s.row}); break;
        case kGroup: clear({&s.group, &s.attribute, &s.row}); break;
        case kRow: clear({&s.row, &s.attribute}); break;
        case kAttribute: clear({&s.attribute}); break;
        case kClassString: clear({&s.group, &s.attribute, &s.row}); break;
        default: break;
    }
    s.lines.clear();
    for (const WizardLine& l : lines_) s.lines.push_back(l.text);
    s.listShown = isListStep(step);
    s.listEditable = step == kClassString;  // "Select or Enter": the text field takes a class string
    s.editShown = false;
    s.editLimit = 0;
    if (step == kValue) prepareValueStep();
    if (step == kFileName || step == kLanguage) {
        s.editShown = true;
        s.editText.clear();
    }
    if (step == kDone) {
        lines_.clear();
        s.lines.clear();
        s.listShown = true;
        s.editText.clear();
        errorChecked_ = false;
        errorCodes_.clear();
        ++s.optionsReset;
    }
    if (!isListStep(step)) lines_.clear();
    enableStepControls(step);
    current_ = step;
    position_ = position;
    char title[32];
    std::snprintf(title, sizeof title, "%s %d:", str(24763).c_str(), position_ + 1);
    s.title = title;
    return true;
}

// ---- input -----------------------------------------------------------------------------------

bool WizardModel::addAttributeEntry(bool withValue) {
    DmiAttributeData entry{};
    entry.id = attributeId_;
    if (withValue) {
        const std::unique_ptr<TypedValue> v = ParseAttributeValue(nullptr, screen_.editText, attributeType_);
        if (!v) return false;
        if (!unionOf(*v, entry.data)) {
            ShowOutOfMemoryBox(nullptr);
            return false;
        }
    }
    attributes_.push_back(entry);
    return true;
}

bool WizardModel::takeInput(int line, const std::string& text) {
    const bool haveLine = line >= 0 && static_cast<std::size_t>(line) < lines_.size();
    const std::uint64_t data = haveLine ? lines_[static_cast<std::size_t>(line)].data : 0;
    switch (current_) {
        case kSystem:
            if (!haveLine || static_cast<std::size_t>(line) >= systems_.size()) return false;
            connection_ = systems_[static_cast<std::size_t>(line)].second;
            connectionNumber_ = static_cast<std::uint32_t>(line) + 1;
            screen_.system = systems_[static_cast<std::size_t>(line)].first;
            return true;
        case kCommand: {
            if (!haveLine) return false;
            command_ = static_cast<DteCommandCode>(data);
            screen_.command = lines_[static_cast<std::size_t>(line)].text;
            const int row = firstWizardRow(command_);
            if (row >= 0) setRow(row);
            return true;
        }
        case kRequestMode: {
            if (!haveLine) return false;
            requestMode_ = static_cast<std::uint32_t>(line);
            const int first = firstWizardRow(command_);
            const int row = first + line;
            if (first >= 0 && static_cast<std::size_t>(row) < kWizardTableRows &&
                wizardStepTable()[static_cast<std::size_t>(row)].code == command_) {
                setRow(row);
            }
            return true;
        }
        case kComponent:
            if (!haveLine) return false;
            componentId_ = static_cast<DmiId>(data);
            screen_.component = lines_[static_cast<std::size_t>(line)].text;
            return true;
        case kGroup: {
            if (!haveLine) return false;
            const DmiId before = groupId_;
            groupId_ = static_cast<DmiId>(data);
            if (command_ == kAddRow) {
                DmiAttributeValues* values = nullptr;
                DteKeyValueList* keys = nullptr;
                if (!source_.askNewRowValues(query(), values, keys)) {
                    groupId_ = before;
                    return false;
                }
                DteFreeAttributeValues(rowValues_, 1);
                delete rowKeys_;
                rowValues_ = values;
                rowKeys_ = keys;
            }
            screen_.group = lines_[static_cast<std::size_t>(line)].text;
            return true;
        }
        case kRow: {
            if (!haveLine) return false;
            const WizardRowRecord& r = rowLines_[static_cast<std::size_t>(data)];
            if (rowListHasNone_ && data == 0) {
                screen_.row = str(24627);
                keyCount_ = 0;
                rowIndex_ = 0;
            } else {
                screen_.row = lines_[static_cast<std::size_t>(line)].text;
                rowIndex_ = r.rowIndex;
                keyCount_ = r.keyCount;
                if (command_ == kListComponentsByClass) {
                    rowComponentId_ = r.componentId;
                    groupId_ = r.groupId;
                }
            }
            return true;
        }
        case kAttribute: {
            if (haveLine) {
                attributeId_ = static_cast<DmiId>(data);
                screen_.attribute = lines_[static_cast<std::size_t>(line)].text;
                if (command_ == kGetMultiple) {
                    if (line == 0) {
                        clearAttributes();  // all attributes: no list
                    } else if (!addAttributeEntry(false)) {
                        return false;
                    }
                }
            } else if (!((command_ == kGetMultiple || command_ == kSetMultiple) && !attributes_.empty())) {
                return false;
            }
            attributeType_ = source_.attributeType(query());
            return true;
        }
        case kClassString:
            if (haveLine) {
                classOrLanguage_ = line == 0 ? std::string() : lines_[static_cast<std::size_t>(line)].text;
                return true;
            }
            if (text.empty()) return false;
            classOrLanguage_ = text;
            return true;
        case kValue:
            screen_.editText = text;
            if (!addAttributeEntry(true)) {
                prepareValueStep();  // the step starts over with its initial text
                return false;
            }
            screen_.editText.clear();
            return true;
        case kFileType:
            if (!haveLine) return false;
            fileType_ = static_cast<std::uint32_t>(data);
            return true;
        case kFileName: {
            if (text.empty()) return false;
            DmiString name{static_cast<std::uint32_t>(text.size() + 1), const_cast<char*>(text.c_str())};
            DmiFileDataInfo entry{fileType_, nullptr};
            if (DteCopyDmiString(&entry.fileData, &name) == 0) {
                ShowOutOfMemoryBox(nullptr);
                return false;
            }
            files_.push_back(entry);
            return true;
        }
        case kLanguage:
            classOrLanguage_ = text;
            return true;
        default: return false;
    }
}

bool WizardModel::goForward(std::uint32_t from, int fromPosition) {
    const std::size_t nextIndex = static_cast<std::size_t>(fromPosition + 1);
    if (nextIndex >= sequence_.size()) return false;
    if (!showStep(sequence_[nextIndex], fromPosition + 1)) return false;
    history_.push_back({from, fromPosition});
    return true;
}

bool WizardModel::next(int line, const std::string& text) {
    // Enter or a double click on the last step never runs past its end.
    if (current_ == kDone || current_ == 0) return false;
    const std::uint32_t from = current_;
    const int fromPosition = position_;
    if (!takeInput(line, text)) return false;
    return goForward(from, fromPosition);
}

void WizardModel::prev() {
    if (current_ <= kSystem || history_.empty() || errorChecked_) return;
    const Left back = history_.back();
    history_.pop_back();
    clearAttributes();
    clearFiles();
    // The step goes back to where it stood in the sequence, so a passed-over step is skipped in
    // the title and by the next Next alike.
    if (!showStep(back.step, back.position)) history_.push_back(back);
}

void WizardModel::selectionChanged(int line) {
    if (command_ == kGetMultiple && current_ == kAttribute) {
        if (line == 0) {
            screen_.enabled.erase(kAddAttr);
        } else {
            screen_.enabled.insert(kAddAttr);
        }
    }
}

void WizardModel::addComp(const WizardOptions& options) {
    if (current_ != kDone || (command_ != kGetMultiple && command_ != kSetMultiple)) return;
    if (!commitRecord(options)) return;
    clearFiles();
    history_ = {{kSystem, 0}, {kCommand, 1}};
    showStep(kComponent, 2);
}

void WizardModel::addAttr(int line, const std::string& text) {
    if (command_ == kGetMultiple && current_ == kAttribute) {
        if (line <= 0 || static_cast<std::size_t>(line) >= lines_.size()) return;
        attributeId_ = static_cast<DmiId>(lines_[static_cast<std::size_t>(line)].data);
        if (!addAttributeEntry(false)) return;
        showStep(kAttribute, position_);
        return;
    }
    if (command_ == kSetMultiple && current_ == kValue) {
        screen_.editText = text;
        if (!addAttributeEntry(true)) {
            showStep(kValue, position_);
            return;
        }
        if (!history_.empty()) history_.pop_back();
        showStep(kAttribute, position_ - 1);
    }
}

void WizardModel::addLang() {
    if (current_ != kDone || !isFileCommand(command_) || history_.size() < 2) return;
    history_.pop_back();
    history_.pop_back();
    showStep(kFileType, position_ - 2);
}

// ---- records ---------------------------------------------------------------------------------

bool WizardModel::fillRecord(DteTelCommand& r, const WizardOptions& o, bool takeEntries) {
    r.repeat = o.iterations;
    r.reserved1 = 0;
    r.getPragma = 0;
    r.getDescription = 0;
    r.reserved2 = 0xFFFFFFFF;
    r.requestMode = requestMode_;
    r.setMode = o.setMode;
    r.userIntendedError = 0;
    r.connectionId = source_.connectionId(connection_);
    r.connectionNumber = connectionNumber_;
    r.componentId = componentId_;
    r.groupId = groupId_;
    r.attributeId = attributeId_;
    r.command = command_;
    const DteCommandCode c = command_;
    if ((c == kListComponentsByClass || c == kSetConfig || c == kDeleteLanguage) && !classOrLanguage_.empty()) {
        r.classOrLanguage = copyText(classOrLanguage_);
        if (!r.classOrLanguage) return false;
        if (c == kListComponentsByClass) r.flags |= kDteFlagClassString;
    }
    if (c == kListComponentsByClass || isAttributeCommand(c) || c == kDeleteRow) {
        r.keyCount = keyCount_;
        r.row = rowIndex_;
        r.dbComponentId = rowComponentId_;
        if (keyCount_ != 0) r.flags |= kDteFlagKeysFromRow;
    }
    if (isListWithOptions(c)) {
        r.maxCount = o.maxCount;
        r.getDescription = o.getDescription ? 1 : 0;
        r.getPragma = o.getPragma ? 1 : 0;
    } else if (c == kGetMultiple || c == kListLanguages || c == kListClassNames) {
        r.maxCount = o.maxCount;
    }
    if ((c == kSetAttribute || c == kGetMultiple || c == kSetMultiple) && !attributes_.empty()) {
        r.values = DteAllocAttributeValues(static_cast<std::uint32_t>(attributes_.size()));
        if (!r.values) return false;
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            r.values->list[i].id = attributes_[i].id;
            if (takeEntries) {
                r.values->list[i].data = attributes_[i].data;
            } else if (!copyUnion(attributes_[i].data, r.values->list[i].data)) {
                return false;
            }
        }
        if (takeEntries) attributes_.clear();  // the values belong to the record now
    }
    if (isFileCommand(c)) {
        r.files = DteAllocFileDataList(static_cast<std::uint32_t>(files_.size()));
        if (!r.files) return false;
        for (std::size_t i = 0; i < files_.size(); ++i) {
            r.files->list[i].fileType = files_[i].fileType;
            if (takeEntries) {
                r.files->list[i].fileData = files_[i].fileData;
            } else if (DteCopyDmiString(&r.files->list[i].fileData, files_[i].fileData) == 0) {
                return false;
            }
        }
        if (takeEntries) files_.clear();
    }
    if (c == kAddRow) {
        if (takeEntries) {
            r.values = rowValues_;
            r.keyList = rowKeys_;
            rowValues_ = nullptr;
            rowKeys_ = nullptr;
        } else {
            if (rowValues_) {
                r.values = DteAllocAttributeValues(rowValues_->count);
                if (!r.values || DteCopyAttributeValues(r.values, rowValues_) == 0) return false;
            }
            if (rowKeys_) r.keyList = new (std::nothrow) DteKeyValueList(*rowKeys_);
        }
    }
    return true;
}

bool WizardModel::commitRecord(const WizardOptions& options) {
    if (commandList_ == 0) {
        commandList_ = DteCreateHandle(dte_handle_type::kWizardCommands);
        if (commandList_ == 0) {
            ShowWarningBox(nullptr, str(24625), str(24626));
            return false;
        }
    }
    DteTelCommand* record = DteNewTelCommand();
    if (!record) {
        ShowWarningBox(nullptr, str(24625), str(24626));
        return false;
    }
    if (!fillRecord(*record, options, true)) {
        DteFreeTelCommands(record, 1);
        ShowWarningBox(nullptr, str(24625), str(24626));
        return false;
    }
    if (options.error && options.errorLine >= 0 && static_cast<std::size_t>(options.errorLine) < errorCodes_.size()) {
        record->flags |= kDteFlagIntendedError;
        record->userIntendedError = errorCodes_[static_cast<std::size_t>(options.errorLine)];
    }
    const DteStatus status = DteHandleAppend(commandList_, recordCount_ + 1, record);
    if (status != kDteSuccess) {
        ShowEngineErrorBox(nullptr, status);
        DteFreeTelCommands(record, 1);  // it owned its values and files: each freed once
        freeCommandList();              // the next commit starts a new list
        return false;
    }
    ++recordCount_;
    errorChecked_ = false;
    errorCodes_.clear();
    return true;
}

bool WizardModel::done(const WizardOptions& options) {
    if (current_ != kDone) return false;
    bool added = false;
    if (commitRecord(options)) {
        DteAddTelStepRecord request;
        request.tel = tel_;
        request.commandList = commandList_;
        const DteStatus status = DteAddTelStep(&request);
        if (status == kDteSuccess) {
            committed_ = true;
            added = true;
            reset();
            showStep(kSystem, 0);
        } else {
            ShowEngineErrorBox(nullptr, status);
        }
    }
    screen_.enabled.insert(kOk);
    return added;
}

void WizardModel::errorCheck(bool checked, const WizardOptions& options) {
    if (current_ != kDone) return;
    lines_.clear();
    screen_.lines.clear();
    errorCodes_.clear();
    if (checked) {
        // The errors offered depend on the record as it would be made now; a copy is asked and
        // dropped, so checking twice leaks nothing and no two records share values.
        DteTelCommand* probe = DteNewTelCommand();
        if (!probe) return;
        if (fillRecord(*probe, options, false)) errorCodes_ = source_.intendedErrors(*probe);
        DteFreeTelCommands(probe, 1);
        for (std::uint32_t code : errorCodes_) {
            lines_.push_back({source_.errorText(code), code});
            screen_.lines.push_back(lines_.back().text);
        }
        screen_.editShown = false;
        screen_.listShown = true;
    }
    errorChecked_ = true;
    screen_.enabled.erase(kPrev);
}

bool WizardModel::cancel() {
    if (committed_ && !AskYesNo(nullptr, str(24608), str(24610))) return false;
    reset();
    return true;
}

std::vector<const DteTelCommand*> WizardModel::pendingRecords() const {
    std::vector<const DteTelCommand*> out;
    if (commandList_ == 0) return out;
    std::uint32_t key = 0;
    for (void* d = DteHandleFirst(commandList_, &key); d; d = DteHandleNext(commandList_, &key)) {
        out.push_back(static_cast<const DteTelCommand*>(d));
    }
    return out;
}

}  // namespace workbench
