// The new row dialog without its window: the tester types the value of each attribute of a
// table group, one attribute at a time, each checked against its DMI data type, the key
// attributes marked; OK asks the engine whether the keys are new for the group and hands the
// engine's key list back. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_key_values.h"
#include "engine/dte_request.h"
#include "workbench/message_port.h"

namespace workbench {

namespace new_row_control {
inline constexpr unsigned kOk = 1;
inline constexpr unsigned kPrevious = 1182;
inline constexpr unsigned kNext = 1183;
}  // namespace new_row_control

// The name of a DMI data type ("Counter32", ..., "Reserved" for an unused number).
std::string dataTypeName(std::uint32_t dataType);

class NewRowModel {
public:
    // The query holds the connection, component and group; the row values one entry per
    // attribute of the group in the group's order, each with its id and data type. Both stay
    // the caller's; the entered values are written into the row values.
    NewRowModel(const DteRequestBlock& query, DmiAttributeValues* rowValues, BoxOwner owner = nullptr);

    void init();
    void setValueText(std::string text) { valueText_ = std::move(text); }
    void next();
    void prev();
    // True when the dialog ends with OK: the key values are new and the key list is kept.
    bool ok();

    const std::string& label() const { return label_; }
    const std::string& valueText() const { return valueText_; }
    bool prevEnabled() const { return prevEnabled_; }
    bool nextEnabled() const { return nextEnabled_; }
    bool okEnabled() const { return okEnabled_; }
    unsigned defaultButton() const { return defaultButton_; }
    std::size_t index() const { return index_; }
    std::size_t attributeCount() const { return rowValues_ ? rowValues_->count : 0; }
    // True after a refused value: the value field is to get the focus with its text selected.
    bool refused() const { return refused_; }
    std::unique_ptr<DteKeyValueList> takeKeyList() { return std::move(keyList_); }

private:
    void loadKeyIds();
    void showAttribute();
    bool storeValue();
    bool isKey(DmiId id) const;
    std::size_t last() const { return attributeCount() == 0 ? 0 : attributeCount() - 1; }

    DteRequestBlock query_;
    DmiAttributeValues* rowValues_;
    BoxOwner owner_;
    std::vector<DmiId> keyIds_;  // the group's key attributes in key order (none when unknown)
    std::size_t index_ = 0;
    std::string label_, valueText_;
    bool prevEnabled_ = false, nextEnabled_ = false, okEnabled_ = false, refused_ = false;
    unsigned defaultButton_ = new_row_control::kOk;
    std::unique_ptr<DteKeyValueList> keyList_;
};

}  // namespace workbench
