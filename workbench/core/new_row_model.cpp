// The new row dialog's steps through a group's attributes and its key check.
#include "workbench/new_row_model.h"

#include <algorithm>
#include <cstdio>

#include "dmi/dmistruct.h"
#include "engine/dte_queries.h"
#include "resources/string_table.h"
#include "workbench/key_value_texts.h"
#include "workbench/value_texts.h"
#include "workbench/wizard_records.h"

namespace workbench {
namespace {

// Steps a dialog through a new row's attributes one at a time. init() loads the group's key ids
// and shows the first attribute; next() and prev() store the edited text into the row before
// moving, and ok() stores the last edit and has the keys checked. rowValues_ belongs to the caller
// and is changed in place, so values entered remain there even if the dialog is abandoned. The
// enabled flags and default button are state for the dialog to show.
constexpr unsigned DataTypeNameIds[12] = {24719, 24705, 24708, 24706, 24719, 24704,
                                          24707, 24710, 24709, 24719, 24719, 24711};
constexpr unsigned kKeyMark = 24788;
constexpr unsigned kInvalidEntryCaption = 24654;
constexpr unsigned kInvalidEntryText = 24653;
constexpr unsigned kDuplicateCaption = 24656;
constexpr unsigned kDuplicateText = 24655;

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

}  // namespace

std::string dataTypeName(std::uint32_t dataType) {
    // Types past the table's end get the same name as type 0.
    return str(dataType < std::size(DataTypeNameIds) ? DataTypeNameIds[dataType] : DataTypeNameIds[0]);
}

NewRowModel::NewRowModel(const DteRequestBlock& query, DmiAttributeValues* rowValues, BoxOwner owner)
    : query_(query), rowValues_(rowValues), owner_(owner) {
    // Only the copy is changed: the caller's request keeps its key list, while the lookups here
    // start without one.
    query_.keyList = nullptr;
}

void NewRowModel::loadKeyIds() {
    keyIds_.clear();
    DteRequestBlock b = query_;
    const DteGroupInfo* g = DteDbFindGroup(&b);
    // If the group is not found or has no keys, no attribute is marked as a key.
    if (!g || !g->keys) return;
    for (std::uint32_t i = 0; i < g->keyCount; ++i) keyIds_.push_back(g->keys[i].attributeId);
}

bool NewRowModel::isKey(DmiId id) const { return std::find(keyIds_.begin(), keyIds_.end(), id) != keyIds_.end(); }

void NewRowModel::init() {
    loadKeyIds();
    index_ = 0;
    showAttribute();
    prevEnabled_ = false;
    // With one attribute there is nothing to step to, so OK is available at once.
    if (attributeCount() > 1) {
        okEnabled_ = false;
        nextEnabled_ = true;
        defaultButton_ = new_row_control::kNext;
    } else {
        nextEnabled_ = false;
        okEnabled_ = true;
        defaultButton_ = new_row_control::kOk;
    }
}

void NewRowModel::showAttribute() {
    refused_ = false;
    // With nothing to show, the label and text stay as they were.
    if (!rowValues_ || index_ >= attributeCount()) return;
    const DmiAttributeData& entry = rowValues_->list[index_];
    DteRequestBlock b = query_;
    b.attributeId = entry.id;
    const DteAttributeInfo* a = DteDbFindAttribute(&b);
    char id[16];
    std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(entry.id));
    // Gives "[3] Name (type)", with the key mark added for key attributes. An attribute that is
    // not found keeps its id and type but has an empty name.
    label_ = std::string("[") + id + "] " + (a && a->name ? a->name : "") + " (" + dataTypeName(entry.data.type) + ")" +
             (isKey(entry.id) ? str(kKeyMark) : std::string());
    char text[48];
    switch (entry.data.type) {
        case DMI_DATATYPE_COUNTER:
        case DMI_DATATYPE_GAUGE:
        case DMI_DATATYPE_INTEGER:
            std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(entry.data.value.counter));
            valueText_ = text;
            break;
        case DMI_DATATYPE_COUNTER64:
        case DMI_DATATYPE_INTEGER64:
            // Two hex halves, high one first and without padding: 0x100000005 becomes "0x1:0x5".
            std::snprintf(text, sizeof text, "0x%x:0x%x", static_cast<unsigned>(entry.data.value.counter64 >> 32),
                          static_cast<unsigned>(entry.data.value.counter64 & 0xFFFFFFFFu));
            valueText_ = text;
            break;
        case DMI_DATATYPE_OCTETSTRING:
        case DMI_DATATYPE_DISPLAYSTRING:
            valueText_ = dmiStringText(entry.data.value.str);
            break;
        case DMI_DATATYPE_DATE:
            // A date attribute is offered the current date, not the one stored in the row.
            valueText_ = CurrentDmiDate();
            break;
        default:
            break;
    }
}

bool NewRowModel::storeValue() {
    if (!rowValues_ || index_ >= attributeCount()) return true;
    DmiAttributeData& entry = rowValues_->list[index_];
    std::unique_ptr<TypedValue> value = ParseAttributeValue(owner_, valueText_, entry.data.type);
    DmiDataUnion typed{};
    // The new value is built completely before the old one is touched, so a refused text leaves
    // the row unchanged.
    if (!value || !makeDataUnion(*value, typed)) {
        ShowWarningBox(owner_, str(kInvalidEntryCaption), str(kInvalidEntryText));
        refused_ = true;
        return false;
    }
    // The old value must be released before it is overwritten, or what it points to would be lost.
    DteFreeDataUnion(&entry.data, 0);
    entry.data = typed;
    return true;
}

void NewRowModel::next() {
    if (!nextEnabled_) return;
    // If the text is refused, the index and text stay, so the user can correct the entry.
    if (storeValue()) {
        ++index_;
        showAttribute();
    }
    prevEnabled_ = true;
    nextEnabled_ = index_ < last();
    okEnabled_ = index_ >= last();
    if (index_ >= last()) defaultButton_ = new_row_control::kOk;
}

void NewRowModel::prev() {
    if (!prevEnabled_) return;
    if (storeValue()) {
        --index_;
        showAttribute();
    }
    prevEnabled_ = index_ > 0;
    nextEnabled_ = index_ < last();
    // okEnabled_ is left alone, so OK stays available when stepping back from the last attribute.
    defaultButton_ = new_row_control::kNext;
}

bool NewRowModel::ok() {
    // The value on screen must be stored first, because the key check reads the row values.
    if (!okEnabled_ || !storeValue()) return false;
    DteRequestBlock b = query_;
    b.keyList = rowValues_;
    std::unique_ptr<DteKeyValueList> keys(DteCheckNewRowKeys(&b));
    b.keyList = nullptr;  // the row values stay the caller's
    // No key list means the check refused the row, which is reported as a duplicate. keyList_ then
    // keeps its earlier content.
    if (!keys) {
        ShowWarningBox(owner_, str(kDuplicateCaption), str(kDuplicateText));
        return false;
    }
    keyList_ = std::move(keys);
    return true;
}

}  // namespace workbench
