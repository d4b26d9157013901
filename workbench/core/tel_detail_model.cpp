// The TEL detail view's record and texts.
#include "workbench/tel_detail_model.h"

#include <cstdio>
#include <cstring>

#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_queries.h"
#include "resources/string_table.h"
#include "workbench/dmi_command_codes.h"
#include "workbench/key_value_texts.h"
#include "workbench/shell_globals.h"
#include "workbench/wizard_step_table.h"

namespace workbench {

using namespace dmi_command;

namespace {

constexpr unsigned kKeyed = 24583;
constexpr unsigned kFiltered = 24584;
constexpr unsigned kDescription = 24585;
constexpr unsigned kPragma = 24586;
constexpr unsigned kError = 24587;
constexpr unsigned kUnique = 24588;
constexpr unsigned kSet = 24650;
constexpr unsigned kInvalidRequest = 24616;
constexpr unsigned kNoLongerValid = 24611;
constexpr unsigned kUnknown = 24617;
constexpr unsigned kAllAttributes = 24657;
constexpr unsigned kAttributeList = 24669;
constexpr unsigned kFileList = 24670;
constexpr unsigned kNoGroupInfo = 24793;
constexpr unsigned kNoKeyList = 24792;
constexpr std::size_t kDateShown = 25;

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

std::string printf1(const char* format, long a) {
    char text[48];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

// A u32 printed as the 32-bit original printed it with %ld.
long asSigned(std::uint32_t v) { return static_cast<long>(static_cast<std::int32_t>(v)); }

std::string modeText(unsigned base, std::uint32_t mode) { return str(base + (mode < 2 ? mode : 2)); }

DteConnection* connectionOf(const DteTelCommand& r) {
    if (r.connectionId != 0) {
        if (DteConnection* c = DteConnectionById(r.connectionId)) return c;
    }
    return DteConnectionByNumber(r.connectionNumber);
}

bool decimalDisplay() { return SessionSettings.DecimalDisplay == 1; }

}  // namespace

std::string FormatId(bool decimal, const std::string* name, std::uint32_t id) {
    std::string text = decimal ? printf1(name ? "[%ld] " : "%ld", asSigned(id))
                               : printf1(name ? "[0x%lx] " : "0x%lx", static_cast<long>(id));
    if (name) text += *name;
    return text;
}

bool FormatValue(const DmiDataUnion& v, std::string& text) {
    switch (v.type) {
        case DMI_DATATYPE_COUNTER:
        case DMI_DATATYPE_GAUGE:
        case DMI_DATATYPE_INTEGER:
            text = printf1("%ld", asSigned(v.value.counter));
            return true;
        case DMI_DATATYPE_COUNTER64:
        case DMI_DATATYPE_INTEGER64: {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "0x%lX:0x%lX", static_cast<unsigned long>(v.value.counter64 >> 32),
                          static_cast<unsigned long>(v.value.counter64 & 0xFFFFFFFFu));
            text = buffer;
            return true;
        }
        case DMI_DATATYPE_OCTETSTRING:
        case DMI_DATATYPE_DISPLAYSTRING:
            text = dmiStringText(v.value.str);
            return true;
        case DMI_DATATYPE_DATE: {
            text.clear();
            if (v.value.date) {
                const void* zero = std::memchr(v.value.date->bytes, '\0', kDateShown);
                const std::size_t n =
                    zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - v.value.date->bytes) : kDateShown;
                text.assign(v.value.date->bytes, n);
            }
            return true;
        }
        default:
            return false;
    }
}

std::string commandText(const DteTelCommand& r) {
    const DteCommandTableEntry* table = DteCommandTable();
    const char* name = nullptr;
    for (int i = 0; i < kDteCommandTableSlots; ++i) {
        if (table[i].code == r.command && table[i].name) {
            name = table[i].name;
            break;
        }
    }
    if (!name) return {};
    if (isListWithOptions(r.command) || r.command == kGetMultiple) {
        return std::string(name) + " (" + modeText(kUnique, r.requestMode) + ")";
    }
    if (isSetCommand(r.command)) return std::string(name) + " (" + modeText(kSet, r.setMode) + ")";
    return name;
}

std::string modifiersText(const DteTelCommand& r) {
    std::vector<std::string> parts;
    if (r.flags & kDteFlagKeysFromRow) parts.push_back(str(kKeyed));
    if (r.flags & kDteFlagClassString) parts.push_back(str(kFiltered));
    if (isListWithOptions(r.command) && r.getDescription) parts.push_back(str(kDescription));
    if (isListWithOptions(r.command) && r.getPragma) parts.push_back(str(kPragma));
    if (r.flags & kDteFlagIntendedError) parts.push_back(str(kError));
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
    return text;
}

std::string errorText(const DteTelCommand& r) {
    if (!(r.flags & kDteFlagIntendedError)) return {};
    std::string status = DteStatusText(r.userIntendedError);
    if (status == "Unknown Error") status = DteErrorText(r.userIntendedError);
    return printf1("[0x%lx] ", static_cast<long>(r.userIntendedError)) + status;
}

// ---- the model -------------------------------------------------------------------------------

TelDetailModel::~TelDetailModel() {
    if (record_) {
        record_->count = 1;
        DteFreeTelCommands(record_, 1);
    }
}

DteRequestBlock TelDetailModel::query() const {
    DteRequestBlock b;
    b.connection = connectionOf(*record_);
    b.componentId = record_->componentId;
    b.groupId = record_->groupId;
    b.attributeId = record_->attributeId;
    b.mode = 3;
    return b;
}

bool TelDetailModel::load() {
    const DteTelCommand* copy = DteGetTelCommand(&cursor_);
    if (!copy) return false;
    DteTelCommand* mine = DteNewTelCommand();
    if (!mine) return false;
    if (DteCopyTelCommand(mine, copy) == 0) {
        mine->count = 1;
        DteFreeTelCommands(mine, 1);
        return false;
    }
    if (record_) {
        record_->count = 1;
        DteFreeTelCommands(record_, 1);
    }
    record_ = mine;
    return true;
}

void TelDetailModel::showEntry(DteHandle tel, std::uint32_t stepKey) {
    const DteRequestBlock before = cursor_;
    cursor_.target = tel;
    cursor_.cursorKey = stepKey;
    cursor_.row = 0;
    if (!load()) {
        cursor_ = before;
        return;
    }
    recordCount_ = record_->count;
    show();
}

void TelDetailModel::clear() {
    if (record_) {
        record_->count = 1;
        DteFreeTelCommands(record_, 1);
        record_ = nullptr;
    }
    clearFields();
}

void TelDetailModel::next() {
    if (!record_ || !fields_.nextEnabled) return;
    ++cursor_.row;
    if (load()) {
        show();
    } else {
        --cursor_.row;
    }
}

void TelDetailModel::prev() {
    if (!record_ || !fields_.prevEnabled || cursor_.row == 0) return;
    --cursor_.row;
    if (load()) {
        show();
    } else {
        ++cursor_.row;
    }
}

void TelDetailModel::updateWithoutRecord(long hint) {
    // A save or a refresh keeps the selection, so the record shown stays with its Prev and Next;
    // a rebuilt TEL (hint 1) is shown again by the list.
    if (hint == 1 || record_) return;
    fields_.prevEnabled = fields_.nextEnabled = false;
}

void TelDetailModel::show() {
    const bool decimal = decimalDisplay();
    DteRequestBlock b = query();
    if (record_->componentId == 0) {
        fields_.component.clear();
    } else {
        const DteComponentInfo* c = DteDbFindComponent(&b);
        if (!c) {
            clearFields();
            ShowWarningBox(owner_, str(kInvalidRequest), str(kNoLongerValid));
            return;
        }
        const std::string name = c->name ? c->name : "";
        fields_.component = FormatId(decimal, &name, c->id);
    }
    showRecord();
}

std::uint32_t TelDetailModel::formatKeyValues(std::string& text) {
    DteRequestBlock b = query();
    b.componentId = record_->command == kListComponentsByClass ? record_->dbComponentId : record_->componentId;
    const DteGroupInfo* found = DteDbFindGroup(&b);
    if (!found) {
        text = str(kNoGroupInfo);
        return 0;
    }
    DteGroupInfo group;
    std::vector<DteKeyEntry> keys(found->keys, found->keys + found->keyCount);
    group.keyCount = found->keyCount;
    group.keys = keys.data();
    void* const* values = nullptr;
    if (record_->command == kAddRow) {
        if (record_->keyList) values = record_->keyList->GetValuePointers();
    } else {
        b.row = record_->row;
        values = DteGetRowKeyValues(&b);
    }
    if (!values) {
        group.keys = nullptr;
        text = str(kNoKeyList);
        return 0;
    }
    text = keyValuesText(group, values);
    group.keys = nullptr;
    return group.keyCount;
}

void TelDetailModel::showRecord() {
    const bool decimal = decimalDisplay();
    const DteTelCommand& r = *record_;
    DteConnection* connection = connectionOf(r);
    fields_.target = connection ? DteGetConnectionTarget(connection) : std::string();
    fields_.command = commandText(r);
    fields_.value.clear();
    fields_.group.clear();
    if (r.groupId != 0 && r.command != kListComponentsByClass) {
        DteRequestBlock b = query();
        const DteGroupInfo* g = DteDbFindGroup(&b);
        const std::string name = g && g->name ? g->name : str(kUnknown);
        fields_.group = FormatId(decimal, &name, r.groupId);
    }
    fields_.attribute.clear();
    if (r.attributeId != 0) {
        DteRequestBlock b = query();
        const DteAttributeInfo* a = DteDbFindAttribute(&b);
        const std::string name = a && a->name ? a->name : str(kUnknown);
        fields_.attribute = FormatId(decimal, &name, r.attributeId);
    } else if (r.command == kGetMultiple) {
        fields_.attribute = str(kAllAttributes);
    }
    fields_.keyValues.clear();
    if ((r.flags & kDteFlagKeysFromRow) && r.keyCount != 0) {
        std::string keys;
        const std::uint32_t count = formatKeyValues(keys);
        fields_.keyValues = FormatId(decimal, &keys, count);
    }
    fields_.classOrLanguage = r.classOrLanguage ? r.classOrLanguage : "";
    fields_.installFile = r.secondText ? r.secondText : "";
    fields_.iterationCount = FormatId(decimal, nullptr, r.repeat);
    fields_.maxCount = FormatId(decimal, nullptr, r.maxCount);

    fields_.lines.clear();
    fields_.selectedLine = -1;
    fields_.listLabel.clear();
    if (isSetCommand(r.command) || r.command == kAddRow || (r.command == kGetMultiple && r.values)) {
        showValueList(isSetCommand(r.command) || r.command == kAddRow);
    } else if (isFileCommand(r.command)) {
        showFileList();
    }
    fields_.error = errorText(r);
    fields_.modifiers = modifiersText(r);
    fields_.prevEnabled = recordCount_ > 1 && cursor_.row != 0;
    fields_.nextEnabled = recordCount_ > 1 && cursor_.row + 1 < recordCount_;
}

void TelDetailModel::showValueList(bool setCommand) {
    fields_.listLabel = str(kAttributeList);
    const DmiAttributeValues* values = record_->values;
    for (std::uint32_t i = 0; values && values->list && i < values->count; ++i) {
        const DmiAttributeData& entry = values->list[i];
        DteRequestBlock b = query();
        b.attributeId = entry.id;
        const DteAttributeInfo* a = DteDbFindAttribute(&b);
        if (!a) continue;
        const std::string name = a->name ? a->name : "";
        char text[64];
        std::snprintf(text, sizeof text, "0x%x (%d) : ", entry.id, static_cast<int>(entry.id));
        if (fields_.lines.empty()) {
            fields_.attribute = printf1("[%ld] ", asSigned(entry.id)) + name;
            if (setCommand) FormatValue(entry.data, fields_.value);
        }
        fields_.lines.push_back({text + name, entry.id});
    }
    if (!fields_.lines.empty()) fields_.selectedLine = 0;
}

void TelDetailModel::showFileList() {
    fields_.listLabel = str(kFileList);
    const DmiFileDataList* files = record_->files;
    for (std::uint32_t i = 0; files && files->list && i < files->count; ++i) {
        const DmiFileDataInfo& f = files->list[i];
        fields_.lines.push_back({std::to_string(i + 1) + " : " + fileDataTypeText(f.fileType), f.fileType});
        if (i == 0) fields_.installFile = dmiStringText(f.fileData);
    }
    if (!fields_.lines.empty()) fields_.selectedLine = 0;
}

void TelDetailModel::selectLine(int line) {
    if (!record_ || line < 0 || static_cast<std::size_t>(line) >= fields_.lines.size()) return;
    fields_.selectedLine = line;
    const DteTelCommand& r = *record_;
    if (r.command == kGetMultiple || r.command == kSetMultiple || r.command == kAddRow) {
        const std::uint32_t id = fields_.lines[static_cast<std::size_t>(line)].item;
        for (std::uint32_t i = 0; r.values && r.values->list && i < r.values->count; ++i) {
            if (r.values->list[i].id != id) continue;
            DteRequestBlock b = query();
            b.attributeId = id;
            if (const DteAttributeInfo* a = DteDbFindAttribute(&b)) {
                fields_.attribute = printf1("[%ld] ", asSigned(id)) + (a->name ? a->name : "");
                if (r.command != kGetMultiple) FormatValue(r.values->list[i].data, fields_.value);
            }
            break;
        }
    } else if (isFileCommand(r.command)) {
        const auto i = static_cast<std::uint32_t>(line);
        if (r.files && r.files->list && i < r.files->count)
            fields_.installFile = dmiStringText(r.files->list[i].fileData);
    }
}

void TelDetailModel::clearFields() { fields_ = TelDetailFields{}; }

}  // namespace workbench
