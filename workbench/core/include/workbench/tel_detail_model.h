// The TEL detail view without its window: one command record of the TEL step selected in the
// TEL list, in the view's formats (ids with the names the record's internal database gives
// them, in decimal or hexadecimal as the session says; errors always in hexadecimal), and Prev
// and Next over the records of the step. The record shown is a copy of the engine's viewer
// copy, so later viewer calls leave it alone. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_request.h"
#include "engine/dte_tel.h"
#include "workbench/message_port.h"

namespace workbench {

// Id texts: with decimal display "[%ld] %s" or "%ld" (no name), else "[0x%lx] %s" or "0x%lx".
std::string FormatId(bool decimal, const std::string* name, std::uint32_t id);
// A value as the view shows it: Counter, Gauge, Integer "%ld"; Counter64, Integer64 "0x%lX:0x%lX"
// (high word, low word); strings as they are; dates their first 25 characters. Other types give
// nothing (the caller keeps its text).
bool FormatValue(const DmiDataUnion& value, std::string& text);
// The command's name with its request mode (the list commands and DmiGetMultiple) or set mode
// (the set commands); empty for a code that the command table does not hold.
std::string commandText(const DteTelCommand& record);
// The record's modifiers joined with ", ": Keyed, Filtered, Description, Pragma, Error.
std::string modifiersText(const DteTelCommand& record);
// "[0x%lx] %s" with the intended error's status text; empty without an intended error.
std::string errorText(const DteTelCommand& record);

struct TelDetailLine {
    std::string text;
    std::uint32_t item = 0;
};

// The texts of the view's fields, by their controls.
struct TelDetailFields {
    std::string target;                // 1095
    std::string command;               // 1081
    std::string component;             // 1082
    std::string group;                 // 1083
    std::string attribute;             // 1084
    std::string keyValues;             // 1085
    std::string maxCount;              // 1086
    std::string value;                 // 1092
    std::string classOrLanguage;       // 1089
    std::string installFile;           // 1088
    std::string iterationCount;        // 1080
    std::string modifiers;             // 1093
    std::string error;                 // 1094
    std::string listLabel;             // 1096
    std::vector<TelDetailLine> lines;  // 1087
    int selectedLine = -1;
    bool prevEnabled = false;  // 1090
    bool nextEnabled = false;  // 1091
};

class TelDetailModel {
public:
    explicit TelDetailModel(BoxOwner owner = nullptr) : owner_(owner) {}
    ~TelDetailModel();
    TelDetailModel(const TelDetailModel&) = delete;
    TelDetailModel& operator=(const TelDetailModel&) = delete;

    void setOwner(BoxOwner owner) { owner_ = owner; }
    // The first record of the step; nothing changes when the step has none.
    void showEntry(DteHandle tel, std::uint32_t stepKey);
    // No record: the fields emptied, Prev and Next disabled.
    void clear();
    void next();
    void prev();
    // An update that names no record (a save, a refresh): Prev and Next stay as the record shown
    // has them, and are disabled when none is shown (a rebuilt TEL, hint 1, changes nothing here).
    void updateWithoutRecord(long hint);
    // The tester chose a line of the list.
    void selectLine(int line);

    const TelDetailFields& fields() const { return fields_; }
    const DteTelCommand* record() const { return record_; }
    std::uint32_t recordIndex() const { return cursor_.row; }
    std::uint32_t recordCount() const { return recordCount_; }

private:
    bool load();
    void show();
    void showRecord();
    void showValueList(bool setCommand);
    void showFileList();
    std::uint32_t formatKeyValues(std::string& text);
    void clearFields();
    DteRequestBlock query() const;

    BoxOwner owner_;
    DteRequestBlock cursor_;           // TEL handle, step key, record index
    DteTelCommand* record_ = nullptr;  // own copy
    std::uint32_t recordCount_ = 0;
    TelDetailFields fields_;
};

}  // namespace workbench
