// The wizard's entries, choices and command records.
#include "workbench/wizard_records.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "dmi/dmistruct.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "workbench/dmi_command_codes.h"

namespace workbench {

using namespace dmi_command;

namespace {

constexpr std::uint32_t kFlagWordAt76 = 0xFFFFFFFF;

DmiString* newCountedString(const std::string& bytes) {
    auto* s = static_cast<DmiString*>(std::calloc(1, sizeof(DmiString)));
    if (!s) return nullptr;
    s->body = static_cast<char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!s->body) {
        std::free(s);
        return nullptr;
    }
    if (!bytes.empty()) std::memcpy(s->body, bytes.data(), bytes.size());
    s->size = static_cast<std::uint32_t>(bytes.size());
    return s;
}

// A copy of a value list, or null (also for none).
DmiAttributeValues* copyOf(const DmiAttributeValues* source) {
    if (!source) return nullptr;
    DmiAttributeValues* copy = DteAllocAttributeValues(source->count);
    if (!copy || DteCopyAttributeValues(copy, source) == 0) {
        DteFreeAttributeValues(copy, 1);
        return nullptr;
    }
    return copy;
}

}  // namespace

bool makeDataUnion(const TypedValue& value, DmiDataUnion& out) {
    out = DmiDataUnion{};
    out.type = value.dataType;
    switch (value.dataType) {
        case DMI_DATATYPE_COUNTER:
        case DMI_DATATYPE_GAUGE:
        case DMI_DATATYPE_INTEGER:
            out.value.counter = value.u32;
            return true;
        case DMI_DATATYPE_COUNTER64:
        case DMI_DATATYPE_INTEGER64:
            out.value.counter64 = value.u64;
            return true;
        case DMI_DATATYPE_OCTETSTRING:
        case DMI_DATATYPE_DISPLAYSTRING:
            out.value.str = newCountedString(value.dmiString);
            return out.value.str != nullptr;
        case DMI_DATATYPE_DATE:
            out.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
            if (!out.value.date) return false;
            std::memcpy(out.value.date->bytes, value.date.data(), sizeof out.value.date->bytes);
            return true;
        default:
            return true;
    }
}

// ---- attribute and file entries --------------------------------------------------------------

bool AttributeEntries::add(DmiId id, const TypedValue* value) {
    DmiAttributeData entry{};
    entry.id = id;
    if (value && !makeDataUnion(*value, entry.data)) return false;
    try {
        entries_.push_back(entry);
    } catch (const std::bad_alloc&) {
        DteFreeDataUnion(&entry.data, 0);
        return false;
    }
    return true;
}

void AttributeEntries::clear() {
    for (DmiAttributeData& e : entries_) DteFreeDataUnion(&e.data, 0);
    entries_.clear();
}

DmiAttributeValues* AttributeEntries::build() const {
    DmiAttributeValues source{static_cast<std::uint32_t>(entries_.size()),
                              const_cast<DmiAttributeData*>(entries_.data())};
    return copyOf(&source);
}

DmiFileDataList* FileEntries::build() const {
    DmiFileDataList* list = DteAllocFileDataList(static_cast<std::uint32_t>(entries_.size()));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        list->list[i].fileType = entries_[i].fileType;
        if (DteSetDmiStringText(&list->list[i].fileData, entries_[i].fileName.c_str()) == 0) {
            DteFreeFileDataList(list, 1);
            return nullptr;
        }
    }
    return list;
}

void NewRowValues::clear() {
    DteFreeAttributeValues(values, 1);
    values = nullptr;
    keys.reset();
}

void WizardChoices::reset() {
    command = 0;
    requestMode = 1;
    setMode = 0;
    componentId = groupId = attributeId = 0;
    attributeType = 0;
    keyCount = rowIndex = 0;
    rowComponentId = 0;
    classOrLanguage.clear();
    valueText.clear();
    fileType = 0;
    fileName.clear();
    attributes.clear();
    files.clear();
    newRow.clear();
}

// ---- records ---------------------------------------------------------------------------------

DteTelCommand* NewCommandRecord() { return DteNewTelCommand(); }

void FreeCommandRecord(DteTelCommand* record) {
    if (!record) return;
    record->count = 1;
    DteFreeTelCommands(record, 1);
}

static void takeListOptions(const WizardOptions& o, DteTelCommand& r) {
    if (isListWithOptions(r.command)) {
        r.maxCount = o.maxCount;
        r.getDescription = o.getDescription ? 1 : 0;
        r.getPragma = o.getPragma ? 1 : 0;
    } else if (r.command == kGetMultiple || r.command == kListLanguages || r.command == kListClassNames) {
        r.maxCount = o.maxCount;
    }
}

bool FillCommandRecord(const WizardChoices& c, const WizardOptions& o, DteTelCommand& r) {
    r.repeat = o.repeat;
    r.reserved1 = 0;
    r.getPragma = 0;
    r.getDescription = 0;
    r.reserved2 = kFlagWordAt76;
    r.requestMode = c.requestMode;
    r.setMode = o.setMode;
    r.userIntendedError = 0;
    r.connectionId = DteConnectionId(c.connection);
    r.connectionNumber = c.connectionNumber;
    r.componentId = c.componentId;
    r.groupId = c.groupId;
    r.attributeId = c.attributeId;
    r.command = c.command;
    bool ok = true;

    if ((c.command == kListComponentsByClass || c.command == kSetConfig || c.command == kDeleteLanguage) &&
        !c.classOrLanguage.empty()) {
        std::free(r.classOrLanguage);
        r.classOrLanguage = strdup(c.classOrLanguage.c_str());
        ok = ok && r.classOrLanguage != nullptr;
        if (c.command == kListComponentsByClass) r.flags |= kDteFlagClassString;
    }
    if (c.command == kListComponentsByClass || isAttributeCommand(c.command) || c.command == kDeleteRow) {
        r.keyCount = c.keyCount;
        r.row = c.rowIndex;
        r.dbComponentId = c.rowComponentId;
        if (c.keyCount != 0) r.flags |= kDteFlagKeysFromRow;
    }
    takeListOptions(o, r);
    if (c.command == kSetAttribute || isMultipleCommand(c.command)) {
        DteFreeAttributeValues(r.values, 1);
        r.values = nullptr;
        if (!c.attributes.empty()) {
            r.values = c.attributes.build();
            ok = ok && r.values != nullptr;
        }
    }
    if (isFileCommand(c.command) && !c.files.empty()) {
        DteFreeFileDataList(r.files, 1);
        r.files = c.files.build();
        ok = ok && r.files != nullptr;
    }
    if (c.command == kAddRow) {
        DteFreeAttributeValues(r.values, 1);
        r.values = copyOf(c.newRow.values);
        ok = ok && (r.values != nullptr) == (c.newRow.values != nullptr);
        delete r.keyList;
        r.keyList = nullptr;
        if (c.newRow.keys) {
            r.keyList = new (std::nothrow) DteKeyValueList(*c.newRow.keys);
            ok = ok && r.keyList != nullptr && (r.keyList->values != nullptr) == (c.newRow.keys->values != nullptr);
        }
    }
    return ok;
}

void RefreshCommandRecord(const WizardOptions& o, std::optional<std::uint32_t> intendedError, DteTelCommand& r) {
    takeListOptions(o, r);
    r.setMode = o.setMode;
    r.repeat = o.repeat;
    if (intendedError) {
        r.flags |= kDteFlagIntendedError;
        r.userIntendedError = *intendedError;
    }
}

// ---- the command list ------------------------------------------------------------------------

bool WizardCommandList::ensure() {
    if (handle_ == 0) {
        handle_ = DteCreateHandle(dte_handle_type::kWizardCommands);
        count_ = 0;
    }
    return handle_ != 0;
}

DteStatus WizardCommandList::append(DteTelCommand* record) {
    const DteStatus status = DteHandleAppend(handle_, count_ + 1, record);
    if (status == kDteSuccess) ++count_;
    return status;
}

void WizardCommandList::clear() {
    if (handle_ != 0) DteFreeCommandList(handle_);
    handle_ = 0;
    count_ = 0;
}

}  // namespace workbench
