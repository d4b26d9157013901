// The build-a-test-list wizard without its window: the numbered steps each command asks for, the
// choices made, the lists offered, the attribute and file entries collected, and the command
// records that Done (or Add Comp) turns them into and adds to the TEL as one step. The dialog
// shows `screen()` and hands the model the tester's input; messages go through the message-box
// port. User-interface thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_tel.h"
#include "workbench/wizard_source.h"

namespace workbench {

// Control ids of the wizard's buttons and option controls.
namespace wizard_control {
inline constexpr unsigned kPrev = 1051, kNext = 1052, kAddComp = 1053, kAddAttr = 1054, kAddLang = 1055,
                          kDoneButton = 1056, kSet = 1057, kReserve = 1058, kRelease = 1059, kPragma = 1060,
                          kDescription = 1061, kError = 1063, kMaxCount = 1064, kIterations = 1065, kOk = 1066;
}

// The step-14 controls as the tester left them.
struct WizardOptions {
    bool getPragma = false;
    bool getDescription = false;
    bool error = false;
    int errorLine = -1;            // the selected line of the error list
    std::uint32_t maxCount = 0;
    std::uint16_t iterations = 1;  // repeat count of each record
    std::uint32_t setMode = 0;     // 0 Set, 1 Reserve, 2 Release
};

// What the dialog shows.
struct WizardScreen {
    std::string title;         // 1040 "Step 1:"
    std::string instructions;  // 1041
    std::string listLabel;     // 1048
    std::string system, command, component, group, attribute, row;  // 1042-1047
    std::vector<std::string> lines;  // the choice list (1049)
    bool listShown = true;
    bool listEditable = false;  // the list's text field takes typing (the class string step)
    bool editShown = false;     // the edit field (1050)
    std::string editText;
    std::size_t editLimit = 0;  // 0: no limit
    std::set<unsigned> enabled; // buttons and option controls enabled (Iteration Count always is)
    unsigned defaultButton = wizard_control::kOk;
    // Counts up each time the step-14 controls return to their presets (Max Count 0, Iteration
    // Count 1, Error unchecked).
    unsigned optionsReset = 0;
};

class WizardModel {
public:
    WizardModel(WizardSource& source, DteHandle tel);
    ~WizardModel();
    WizardModel(const WizardModel&) = delete;
    WizardModel& operator=(const WizardModel&) = delete;

    // The wizard's opening: everything reset, step 1 shown.
    void start();
    const WizardScreen& screen() const { return screen_; }
    std::uint32_t currentStep() const { return current_; }
    int position() const { return position_; }
    bool anythingCommitted() const { return committed_; }

    // Next Step (also a double click or Enter in the list): the selected line (-1 for none) and
    // the edit text (or the list's text field); false when the step stays.
    bool next(int line, const std::string& text);
    void prev();
    void selectionChanged(int line);
    void addComp(const WizardOptions& options);
    void addAttr(int line, const std::string& text);
    void addLang();
    // Done: true when a TEL step was added.
    bool done(const WizardOptions& options);
    void errorCheck(bool checked, const WizardOptions& options);
    // Cancel: false when the tester chose to stay (after a Done, the question is asked).
    bool cancel();

    // What the collected records look like (tests): the command list's records, in order.
    std::vector<const DteTelCommand*> pendingRecords() const;
    std::size_t attributeEntryCount() const { return attributes_.size(); }
    std::size_t fileEntryCount() const { return files_.size(); }

private:
    struct Left {
        std::uint32_t step;
        int position;
    };
    WizardQuery query() const;
    const std::vector<std::uint32_t>& sequence() const { return sequence_; }
    void reset();
    void setRow(int row);
    bool showStep(std::uint32_t step, int position);
    bool fillChoices(std::uint32_t step);
    void prepareValueStep();
    void enableStepControls(std::uint32_t step);
    bool takeInput(int line, const std::string& text);
    bool goForward(std::uint32_t from, int fromPosition);
    bool addAttributeEntry(bool withValue);
    void clearAttributes();
    void clearFiles();
    bool commitRecord(const WizardOptions& options);
    // Fills the record from the choices; with `takeEntries` the attribute and file entries and the
    // new row's values move into it, else it gets copies.
    bool fillRecord(DteTelCommand& record, const WizardOptions& options, bool takeEntries);
    void freeCommandList();

    WizardSource& source_;
    DteHandle tel_;
    WizardScreen screen_;
    DteHandle commandList_ = 0;
    std::uint32_t recordCount_ = 0;
    bool committed_ = false;
    bool errorChecked_ = false;
    std::uint32_t current_ = 0;
    int position_ = -1;
    int row_ = 0;
    std::vector<std::uint32_t> sequence_;
    std::vector<Left> history_;

    std::vector<std::pair<std::string, DteConnection*>> systems_;
    DteConnection* connection_ = nullptr;
    std::uint32_t connectionNumber_ = 0;
    DteCommandCode command_ = 0;
    std::uint32_t requestMode_ = 1;
    DmiId componentId_ = 0, groupId_ = 0, attributeId_ = 0;
    std::uint32_t attributeType_ = 0;
    std::uint32_t keyCount_ = 0, rowIndex_ = 0;
    DmiId rowComponentId_ = 0;
    std::string classOrLanguage_;
    std::uint32_t fileType_ = 0;

    std::vector<WizardLine> lines_;          // the list's lines with their data
    std::vector<WizardRowRecord> rowLines_;  // step 6: the record of each line (line 0 may be none)
    bool rowListHasNone_ = false;
    std::vector<std::uint32_t> errorCodes_;

    std::vector<DmiAttributeData> attributes_;  // each owns its value
    std::vector<DmiFileDataInfo> files_;        // each owns its name
    DmiAttributeValues* rowValues_ = nullptr;   // DmiAddRow: the new row
    DteKeyValueList* rowKeys_ = nullptr;
};

}  // namespace workbench
