// Headless tests of the wizard, the new row dialog and the TEL detail view on the engine linked
// in: a started engine, an in-process Service Provider and three Wizard Boards (Alpha, Beta,
// Gamma) and a Bare Board in it and in the connection's internal database; message boxes recorded and answered;
// a host whose new row dialog types the values a test queues.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/dte_request.h"
#include "platform/timing.h"
#include "quick_timing.h"
#include "scripted_boxes.h"
#include "sp_fixture_engine.h"
#include "wizard_fixture.h"
#include "workbench/message_port.h"
#include "workbench/wizard_model.h"

namespace workbench::test {

// The new row dialog as a tester answers it: the queued value texts, one per attribute, then OK
// (an empty queue cancels).
class TypingHost final : public WizardHost {
public:
    std::unique_ptr<DteKeyValueList> askNewRowValues(const DteRequestBlock& query, DmiAttributeValues* values) override;
    std::deque<std::vector<std::string>> rows;
    int asked = 0;
};

class WizardEngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A wizard on the test connection filling `tel_`, initialised on step 1.
    std::unique_ptr<WizardModel> newWizard();
    // Selects the line with the text on the wizard's current list (a failure when none has it).
    static void choose(WizardModel& w, const std::string& text);
    static void chooseLine(WizardModel& w, int line);
    static void type(WizardModel& w, const std::string& text);
    // The texts of the current list.
    static std::vector<std::string> lineTexts(const WizardModel& w);
    // Selects the line and presses Next.
    static void next(WizardModel& w, const std::string& text) {
        choose(w, text);
        w.nextStep();
    }
    // Selects the line and presses Next, then types the text on the step that follows (a file
    // type's file name, an attribute's value) and presses Next again.
    static void nextWithText(WizardModel& w, const std::string& line, const std::string& text) {
        next(w, line);
        type(w, text);
        w.nextStep();
    }
    // The records of the TEL's steps, in order.
    std::vector<std::vector<const DteTelCommand*>> telRecords() const;

    platform::TimingOverride quick_{quickEngineTiming()};
    std::unique_ptr<enginetest::LocalSp> sp_;
    WizardBoards boards_;
    ScriptedBoxes boxes_;
    TypingHost host_;
    DteHandle tel_ = 0;
    std::string connectionName_;
};

}  // namespace workbench::test
