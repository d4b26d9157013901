// The back end of the build-a-test-list wizard: the attributes chosen (with their typed values)
// and the install files collected for the record being built, the choices of the wizard's steps,
// the TEL command records filled from them, and the wizard command list that collects the
// records of one TEL step.
//
// Ownership: every list here owns what it holds, and a record filled from them gets copies of
// its own, so committing or dropping a record never frees what the other still uses.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_key_values.h"
#include "engine/dte_tel.h"
#include "engine/dte_types.h"
#include "workbench/value_texts.h"

struct DteConnection;

namespace workbench {

// Fills a DMI value from a typed value (its string or date block allocated for it); false when
// an allocation failed (the union is then empty).
bool makeDataUnion(const TypedValue& value, DmiDataUnion& out);

// The attribute entries: each an attribute id with a typed value (all zero where none is taken).
class AttributeEntries {
public:
    AttributeEntries() = default;
    AttributeEntries(const AttributeEntries&) = delete;
    AttributeEntries& operator=(const AttributeEntries&) = delete;
    ~AttributeEntries() { clear(); }

    // Appends an entry; false when its value could not be allocated (nothing appended).
    bool add(DmiId id, const TypedValue* value);
    void clear();
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const DmiAttributeData& operator[](std::size_t i) const { return entries_[i]; }
    // A new value list with a copy of every entry in order, or null when it cannot be made.
    DmiAttributeValues* build() const;

private:
    std::vector<DmiAttributeData> entries_;  // the unions' strings and dates are owned
};

struct FileEntry {
    std::uint32_t fileType = 0;
    std::string fileName;
};

// The install files: a file data type and the file's name each.
class FileEntries {
public:
    void add(std::uint32_t fileType, std::string fileName) { entries_.push_back({fileType, std::move(fileName)}); }
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const FileEntry& operator[](std::size_t i) const { return entries_[i]; }
    // A new file list with each entry's type and a counted copy of its name (the count takes the
    // terminating zero), or null when it cannot be made.
    DmiFileDataList* build() const;

private:
    std::vector<FileEntry> entries_;
};

// The values of a new row (one per attribute of the group, in the group's order) and the key
// list the new row dialog returned for them.
struct NewRowValues {
    NewRowValues() = default;
    NewRowValues(const NewRowValues&) = delete;
    NewRowValues& operator=(const NewRowValues&) = delete;
    ~NewRowValues() { clear(); }
    void clear();

    DmiAttributeValues* values = nullptr;  // owned
    std::unique_ptr<DteKeyValueList> keys;
};

// What the wizard's steps have chosen for the record being built.
struct WizardChoices {
    DteConnection* connection = nullptr;
    std::uint32_t connectionNumber = 0;  // 1-based place in the connection list
    DteCommandCode command = 0;
    std::uint32_t requestMode = 1;
    std::uint32_t setMode = 0;
    DmiId componentId = 0;
    DmiId groupId = 0;
    DmiId attributeId = 0;
    std::uint32_t attributeType = 0;
    std::uint32_t keyCount = 0;
    std::uint32_t rowIndex = 0;
    DmiId rowComponentId = 0;
    std::string classOrLanguage;
    std::string valueText;
    std::uint32_t fileType = 0;
    std::string fileName;
    AttributeEntries attributes;
    FileEntries files;
    NewRowValues newRow;

    // Everything back to a new record's start (the connection stays).
    void reset();
};

// The command options of the last step.
struct WizardOptions {
    std::uint16_t repeat = 1;
    std::uint32_t maxCount = 0;
    bool getPragma = false;
    bool getDescription = false;
    std::uint32_t setMode = 0;
};

// Fills the record from the choices and options; false when a copy could not be allocated (the
// record then holds what was filled and is still the caller's to free).
bool FillCommandRecord(const WizardChoices& choices, const WizardOptions& options, DteTelCommand& record);
// Takes the options again into a record filled earlier: the maximum count and the list options
// as its command has them, the set mode and the repeat count; and the intended error when one
// is given.
void RefreshCommandRecord(const WizardOptions& options, std::optional<std::uint32_t> intendedError,
                          DteTelCommand& record);

// One record array of one record, and its release (with what it owns).
DteTelCommand* NewCommandRecord();
void FreeCommandRecord(DteTelCommand* record);

// The wizard command list (handle type 0xA005): the records of one TEL step, keyed 1, 2, 3 in
// the order of commitment. It owns its records once appended.
class WizardCommandList {
public:
    WizardCommandList() = default;
    WizardCommandList(const WizardCommandList&) = delete;
    WizardCommandList& operator=(const WizardCommandList&) = delete;
    ~WizardCommandList() { clear(); }

    // Creates the list when there is none; false when it cannot be made.
    bool ensure();
    // Appends the record under the next key: 0, or the engine's status (the record is then
    // still the caller's).
    DteStatus append(DteTelCommand* record);
    // Frees the list and its records.
    void clear();
    DteHandle handle() const { return handle_; }
    std::uint32_t count() const { return count_; }

private:
    DteHandle handle_ = 0;
    std::uint32_t count_ = 0;
};

}  // namespace workbench
