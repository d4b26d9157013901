// The build-a-test-list wizard without its window: the numbered steps each command asks for (in
// the order of the step table), the lines every step offers (from the engine's queries over the
// chosen connection's internal database), the texts, buttons and options the dialog shows, and
// what Next, Prev, Add Comp, Add Attr, Add Lang, Done and Cancel do. Done turns the choices into
// TEL command records and appends them to the TEL as one step, then starts over at step 1.
//
// The dialog hands the model what the tester entered (WizardInput) before each action and shows
// the model's view afterwards. Message boxes go through the message port; the new row dialog
// and the wait cursor through the host. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/dte_key_values.h"
#include "engine/dte_request.h"
#include "engine/dte_types.h"
#include "workbench/message_port.h"
#include "workbench/wizard_records.h"
#include "workbench/wizard_step_table.h"

struct DteConnection;

namespace workbench {

// Control ids of dialog 104 that the model names.
namespace wizard_control {
inline constexpr unsigned kPrev = 1051;
inline constexpr unsigned kNext = 1052;
inline constexpr unsigned kAddComp = 1053;
inline constexpr unsigned kAddAttr = 1054;
inline constexpr unsigned kAddLang = 1055;
inline constexpr unsigned kDone = 1056;
inline constexpr unsigned kSet = 1057;
inline constexpr unsigned kReserve = 1058;
inline constexpr unsigned kRelease = 1059;
inline constexpr unsigned kGetPragma = 1060;
inline constexpr unsigned kGetDescription = 1061;
inline constexpr unsigned kError = 1063;
inline constexpr unsigned kMaxCount = 1064;
inline constexpr unsigned kIterationCount = 1065;
inline constexpr unsigned kOk = 1066;
}  // namespace wizard_control

// A row line's record: the row's component and group, the group's key count and the row's
// number (0-based; the engine reads row number + 1).
struct WizardRowRecord {
    DmiId componentId = 0;
    DmiId groupId = 0;
    std::uint32_t keyCount = 0;
    std::uint32_t rowIndex = 0;
};

// One line of the choice list: its text and its item data (a row line's record on step 6).
struct WizardLine {
    std::string text;
    std::uint32_t item = 0;
    bool isRow = false;
    WizardRowRecord row;
};

enum class WizardFocus { None, List, Edit };

// What the dialog shows.
struct WizardView {
    std::string title, instructions;
    std::string system, command, component, group, attribute, row;  // the choices so far
    std::string listLabel;
    std::vector<WizardLine> lines;
    std::uint64_t linesVersion = 0;  // changes whenever the lines are replaced
    int selectedLine = -1;
    std::string listText;  // the choice list's text field
    bool listShown = true;
    bool listEditable = false;  // a step that lets the tester enter a text of their own
    bool editShown = false;
    std::string editText;
    int editLimit = 0;  // 0: no limit
    WizardFocus focus = WizardFocus::None;
    std::set<unsigned> enabled;  // enabled controls among wizard_control's (Iteration Count always)
    unsigned defaultButton = wizard_control::kOk;
    bool errorChecked = false;
    bool getPragma = false;
    bool getDescription = false;
    int setMode = 0;
    std::string maxCount = "0";
    std::string iterationCount = "1";

    bool isEnabled(unsigned id) const { return enabled.count(id) != 0; }
};

// What the tester entered, read from the dialog before an action.
struct WizardInput {
    int selectedLine = -1;
    std::string listText;
    std::string editText;
    bool errorChecked = false;
    bool getPragma = false;
    bool getDescription = false;
    int setMode = 0;
    std::string maxCount;
    std::string iterationCount;
};

class WizardHost {
public:
    virtual ~WizardHost() = default;
    // The new row dialog on the row values (one entry per attribute of the query's group, with
    // id and data type): the new row's key list, or null when the tester cancelled. The dialog
    // writes the entered values into the row values.
    virtual std::unique_ptr<DteKeyValueList> askNewRowValues(const DteRequestBlock& query,
                                                             DmiAttributeValues* rowValues) = 0;
    // The wait cursor around the longer queries.
    virtual void setWaitCursor(bool) {}
};

// One entry of the steps left by Next: the step and its place in the sequence.
struct WizardHistoryEntry {
    std::uint32_t step = 0;
    int position = 0;
    bool operator==(const WizardHistoryEntry&) const = default;
};

class WizardModel {
public:
    // The connections are the application's, in its order; the TEL is filled by Done.
    WizardModel(std::vector<DteConnection*> connections, DteHandle tel, WizardHost& host, BoxOwner owner = nullptr);
    ~WizardModel();
    WizardModel(const WizardModel&) = delete;
    WizardModel& operator=(const WizardModel&) = delete;

    // The dialog's initialisation: a fresh wizard on step 1.
    void init();
    void setInput(const WizardInput& input);
    // What the view shows as entered (a starting point for the next input).
    WizardInput currentInput() const;
    void setOwner(BoxOwner owner) { owner_ = owner; }

    void nextStep();
    void prevStep();
    void addComp();
    void addAttr();
    void addLang();
    void done();
    void errorCheck();
    void choiceSelChange();
    // The Cancel button: true when the wizard ends (with Cancel); false when the tester chose to
    // stay after being asked.
    bool cancel();
    // Shows a step as the buttons do; false when it could not be shown (an empty choice list).
    bool showStep(std::uint32_t step);

    const WizardView& view() const { return view_; }
    std::uint32_t currentStep() const { return currentStep_; }
    int position() const { return position_; }
    int tableRow() const { return row_; }
    const std::vector<WizardHistoryEntry>& history() const { return history_; }
    const WizardChoices& choices() const { return choices_; }
    bool anythingCommitted() const { return anythingCommitted_; }
    const WizardCommandList& commandList() const { return commandList_; }
    const DteTelCommand* pendingRecord() const { return pending_; }
    DteHandle tel() const { return tel_; }

private:
    struct Shown;
    std::vector<std::uint32_t> sequence() const;
    std::uint32_t nextInSequence() const;
    bool storeInput(std::uint32_t step);
    bool storeRow();
    bool storeAttribute();
    bool askNewRowValues();
    bool fillChoices(std::uint32_t step, WizardView& v);
    void prepareValueStep(WizardView& v) const;
    void enableStepButtons(std::uint32_t step, WizardView& v) const;
    void resetWizard();
    bool commitCommandRecord();
    bool readOptions(WizardOptions& options);
    void dropPendingRecord();
    void addHistory(std::uint32_t step, int position);
    DteRequestBlock queryBlock() const;

    std::vector<DteConnection*> connections_;
    DteHandle tel_;
    WizardHost& host_;
    BoxOwner owner_;
    std::string noKeyListText_;

    WizardView view_;
    WizardChoices choices_;
    WizardCommandList commandList_;
    DteTelCommand* pending_ = nullptr;
    bool anythingCommitted_ = false;
    std::uint32_t currentStep_ = 0;
    int position_ = 0;
    int row_ = 0;
    std::vector<WizardHistoryEntry> history_;
};

}  // namespace workbench
