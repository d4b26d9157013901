// The headless wizard tests' engine, boards, boxes and host.
#include "wizard_engine_fixture.h"

#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "workbench/new_row_model.h"
#include "workbench/shell_globals.h"

namespace workbench::test {

// Drives the wizard from tests with no window: a fixture brings up Service Provider, engine,
// boards and TEL in that order, and helpers pick lines, type text and read back what Done wrote.
// Each helper sets the model's input first and then fires the event, since the handlers work from
// that input. The host's dialog takes one queued row per call, with Next between texts and OK
// after the last; an empty row or a refused OK gives null.
std::unique_ptr<DteKeyValueList> TypingHost::askNewRowValues(const DteRequestBlock& query, DmiAttributeValues* values) {
    ++asked;
    if (rows.empty()) return nullptr;
    // Copied, not referenced, because the pop on the next line destroys the queue's front element.
    const std::vector<std::string> texts = rows.front();
    rows.pop_front();
    NewRowModel dialog(query, values);
    dialog.init();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        dialog.setValueText(texts[i]);
        if (i + 1 < texts.size()) {
            dialog.next();
        } else if (dialog.ok()) {
            return dialog.takeKeyList();
        }
    }
    return nullptr;
}

void WizardEngineTest::SetUp() {
    resetShellGlobals();
    setMessageBoxPort(&boxes_);
    sp_ = std::make_unique<enginetest::LocalSp>();
    ASSERT_TRUE(sp_->running()) << sp_->error();
    DteStartupBlock block{};
    ASSERT_EQ(DteStartup(&block), 1) << std::hex << block.words[4];
    std::string error;
    ASSERT_TRUE(boards_.install(sp_->folder(),
                                {{"Alpha Board", wizardBoardMif("Alpha Board")},
                                 {"Beta Board", wizardBoardMif("Beta Board")},
                                 {"Gamma Board", wizardBoardMif("Gamma Board")},
                                 {"Bare Board", bareBoardMif("Bare Board")}},
                                error))
        << error;
    connectionName_ = DteGetConnectionTarget(boards_.connection);
    tel_ = DteCreateTel();
    ASSERT_NE(tel_, 0u);
}

void WizardEngineTest::TearDown() {
    // Runs even when SetUp stopped at a failed assertion, so the handle may still be 0. The TEL
    // goes before the engine that holds it.
    if (tel_ != 0) DteDestroyTel(tel_);
    DteShutdown();
    sp_.reset();
    setMessageBoxPort(nullptr);
}

std::unique_ptr<WizardModel> WizardEngineTest::newWizard() {
    auto w = std::make_unique<WizardModel>(std::vector<DteConnection*>{boards_.connection}, tel_, host_);
    w->init();
    return w;
}

void WizardEngineTest::chooseLine(WizardModel& w, int line) {
    // Starting from the current input keeps what the other controls hold.
    WizardInput in = w.currentInput();
    const WizardView& v = w.view();
    in.selectedLine = line;
    // A line outside the list, such as -1 for no selection, leaves the list text as it was.
    if (line >= 0 && static_cast<std::size_t>(line) < v.lines.size()) in.listText = v.lines[line].text;
    w.setInput(in);
    w.choiceSelChange();
}

void WizardEngineTest::choose(WizardModel& w, const std::string& text) {
    const std::vector<std::string> texts = lineTexts(w);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) {
            chooseLine(w, static_cast<int>(i));
            return;
        }
    }
    ADD_FAILURE() << "no line \"" << text << "\" on step " << w.currentStep();
}

void WizardEngineTest::type(WizardModel& w, const std::string& text) {
    WizardInput in = w.currentInput();
    in.editText = text;
    w.setInput(in);
}

std::vector<std::string> WizardEngineTest::lineTexts(const WizardModel& w) {
    std::vector<std::string> out;
    for (const WizardLine& l : w.view().lines) out.push_back(l.text);
    return out;
}

std::vector<std::vector<const DteTelCommand*>> WizardEngineTest::telRecords() const {
    std::vector<std::vector<const DteTelCommand*>> out;
    std::uint32_t key = 0;
    for (void* d = DteHandleFirst(tel_, &key); d; d = DteHandleNext(tel_, &key)) {
        const auto* step = static_cast<const DteTelStep*>(d);
        std::vector<const DteTelCommand*> records;
        // The first record of a step carries the number of records in it. The pointers lead into
        // the TEL's own memory and are not copies.
        for (std::uint16_t i = 0; i < step->commands[0].count; ++i) records.push_back(&step->commands[i]);
        out.push_back(records);
    }
    return out;
}

}  // namespace workbench::test
