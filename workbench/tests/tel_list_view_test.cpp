// The TEL list view in the session window: building a TEL, its lines and selection, the edit
// commands by menu and by key, a selection kept across resizing, and every edit refused while a
// TEL runs. The wizard is a stand-in that appends the steps the test asks for.
#include <QListView>
#include <QMdiArea>
#include <QTest>

#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "gui_fixture.h"
#include "resources/command_ids.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/main_frame.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_display_list.h"
#include "workbench/tel_list_form.h"
#include "workbench/tel_session_ui.h"

namespace workbench::test {
namespace {

constexpr DteCommandCode kGetVersion = 0x1003;
constexpr DteCommandCode kGetAttribute = 0x3001;

// The wizard stand-in: each run appends the next batch of steps, each step `records` records of
// the command with the given repeat.
struct StepSpec {
    DteCommandCode command = kGetVersion;
    std::uint16_t repeat = 1;
    std::uint16_t records = 1;
};

class WizardStandIn {
public:
    void queue(std::vector<StepSpec> batch) { batches_.push_back(std::move(batch)); }
    bool run(DteHandle tel) {
        ++runs;
        if (batches_.empty()) return false;  // the tester cancelled
        for (const StepSpec& s : batches_.front()) {
            DteTelCommand* array = DteInitTelCommands(nullptr, s.records);
            for (std::uint16_t i = 0; i < s.records; ++i) {
                array[i].command = s.command;
                array[i].connectionNumber = 1;
            }
            array[0].repeat = s.repeat;
            DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(array));
        }
        batches_.erase(batches_.begin());
        return true;
    }
    int runs = 0;

private:
    std::vector<std::vector<StepSpec>> batches_;
};

std::vector<StepSpec> marked(std::initializer_list<int> repeats) {
    std::vector<StepSpec> out;
    for (int r : repeats) out.push_back({kGetVersion, static_cast<std::uint16_t>(r), 1});
    return out;
}

// The repeat counts of the session TEL's steps, in the engine's order.
std::vector<int> engineRepeats() {
    std::vector<int> out;
    std::uint32_t key = 0;
    for (void* d = DteHandleFirst(CurrentTel, &key); d; d = DteHandleNext(CurrentTel, &key)) {
        out.push_back(static_cast<DteTelStep*>(d)->commands[0].repeat);
    }
    return out;
}

class TelListView : public WorkbenchWindows {
protected:
    void SetUp() override {
        WorkbenchWindows::SetUp();
        setTelWizardRunner([this](DteHandle tel) { return wizard_.run(tel); });
        start();
        main_ = app_->mainFrame();
        app_->connections().add({"lab1", 36865, nullptr});
        frame_ = dynamic_cast<CTestFrame*>(main_->activeChildFrame());
        ASSERT_TRUE(frame_);
        view_ = dynamic_cast<CTelListForm*>(frame_->leftPane());
        ASSERT_TRUE(view_);
    }
    void TearDown() override {
        if (CurrentTel) DteDestroyTel(CurrentTel);
        CurrentTel = 0;
        WorkbenchWindows::TearDown();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        QAbstractItemModel* m = view_->listBox()->model();
        for (int i = 0; i < m->rowCount(); ++i) out.push_back(m->index(i, 0).data().toString().toStdString());
        return out;
    }
    void build(std::vector<StepSpec> steps) {
        wizard_.queue(std::move(steps));
        main_->routeCommand(cmd::kBuildTel);
        pump();
    }

    WizardStandIn wizard_;
    CMainFrame* main_ = nullptr;
    CTestFrame* frame_ = nullptr;
    CTelListForm* view_ = nullptr;
};

TEST_F(TelListView, BuildFillsTheListAndSelectsTheFirstLine) {
    CDocument* doc = view_->document();
    EXPECT_FALSE(main_->commandState(cmd::kDeleteCmd).enabled);  // nothing to edit yet
    build({{kGetAttribute, 1, 3}, {kGetVersion, 2, 1}, {kGetAttribute, 1, 1}});
    EXPECT_EQ(lines(), (std::vector<std::string>{"DmiGetAttribute(3)", "DmiGetVersion", "DmiGetAttribute"}));
    EXPECT_EQ(view_->GetSelectedIndexes(), (std::vector<int>{0}));
    EXPECT_TRUE(doc->isModified());
    EXPECT_NE(CurrentTel, 0u);
    engine_.steps = 3;
    EXPECT_TRUE(main_->commandState(cmd::kSubmitTel).enabled);

    // A second build asks first; No keeps the TEL.
    const DteHandle first = CurrentTel;
    boxes_.answers = {BoxAnswer::No};
    build(marked({9}));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Confirm Your Request");
    EXPECT_EQ(wizard_.runs, 1);
    EXPECT_EQ(CurrentTel, first);
    boxes_.answers = {BoxAnswer::Yes};
    build(marked({9}));
    EXPECT_NE(CurrentTel, first);
    EXPECT_EQ(DteGetHandleType(first), dte_handle_type::kNone);  // the old TEL is gone
    EXPECT_EQ(lines(), (std::vector<std::string>{"DmiGetVersion"}));

    // A cancelled wizard changes nothing and leaves no TEL behind.
    const std::uint32_t handles = DteHandleTableSize();
    boxes_.answers = {BoxAnswer::Yes};
    main_->routeCommand(cmd::kBuildTel);
    EXPECT_EQ(DteHandleTableSize(), handles);
    EXPECT_EQ(lines(), (std::vector<std::string>{"DmiGetVersion"}));
}

TEST_F(TelListView, EditsByMenuAndKeyKeepTheirSelection) {
    build(marked({10, 11, 12, 13, 14, 15}));
    view_->selectLines({1, 2});
    EXPECT_TRUE(main_->commandState(cmd::kMoveCmdUp).enabled);
    main_->routeCommand(cmd::kMoveCmdDown);
    EXPECT_EQ(engineRepeats(), (std::vector<int>{10, 13, 11, 12, 14, 15}));
    EXPECT_EQ(view_->GetSelectedIndexes(), (std::vector<int>{2, 3}));

    // Resizing keeps the selection.
    frame_->resize(frame_->width() + 40, frame_->height() + 30);
    pump();
    EXPECT_EQ(view_->GetSelectedIndexes(), (std::vector<int>{2, 3}));

    // Insert (the key) with three new steps before lines 2 and 5 leaves lines 5 and 8 selected.
    view_->selectLines({2, 5});
    wizard_.queue(marked({1, 2, 3}));
    view_->listBox()->setFocus();
    QTest::keyClick(view_->listBox(), Qt::Key_Insert);
    EXPECT_EQ(engineRepeats(), (std::vector<int>{10, 13, 1, 2, 3, 11, 12, 14, 15}));
    EXPECT_EQ(view_->GetSelectedIndexes(), (std::vector<int>{5, 8}));

    // Delete (the key) on the last line selects the new last line.
    view_->selectLines({8});
    QTest::keyClick(view_->listBox(), Qt::Key_Delete);
    EXPECT_EQ(engineRepeats(), (std::vector<int>{10, 13, 1, 2, 3, 11, 12, 14}));
    EXPECT_EQ(view_->GetSelectedIndexes(), (std::vector<int>{7}));

    // The first line cannot move up, the last cannot move down.
    view_->selectLines({0});
    EXPECT_FALSE(main_->commandState(cmd::kMoveCmdUp).enabled);
    EXPECT_TRUE(main_->commandState(cmd::kMoveCmdDown).enabled);
    view_->selectLines({7});
    EXPECT_FALSE(main_->commandState(cmd::kMoveCmdDown).enabled);

    // Add New Cmd with no line selected does nothing, though the command is enabled.
    view_->selectLines({});
    EXPECT_TRUE(main_->commandState(cmd::kAddCmd).enabled);
    wizard_.queue(marked({99}));
    main_->routeCommand(cmd::kAddCmd);
    EXPECT_EQ(engineRepeats().size(), 8u);
    view_->selectLines({3});
    main_->routeCommand(cmd::kAddCmd);
    EXPECT_EQ(engineRepeats().back(), 99);
    EXPECT_EQ(view_->GetSelectedIndexes(), (std::vector<int>{3}));
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(TelListView, DeletingEveryLineEndsTheTel) {
    build(marked({1, 2}));
    view_->selectLines({0, 1});
    main_->routeCommand(cmd::kDeleteCmd);
    EXPECT_EQ(CurrentTel, 0u);
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(main_->commandState(cmd::kSubmitTel).enabled);
    // Submit then reports that there is nothing to run.
    auto* doc = dynamic_cast<CVeltDoc*>(view_->document());
    ASSERT_TRUE(doc);
    doc->OnSubmitTel();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Invalid Request");
    EXPECT_EQ(boxes_.shown[0].text, "There is no Test Exec List to process!");
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Exclamation);
}

TEST_F(TelListView, NoEditWhileATelRuns) {
    build(marked({1, 2, 3}));
    view_->selectLines({1});
    TestRunning = 1;
    for (unsigned id : {cmd::kBuildTel, cmd::kInsertCmd, cmd::kAddCmd, cmd::kDeleteCmd, cmd::kMoveCmdUp,
                        cmd::kMoveCmdDown, cmd::kSubmitTel, cmd::kPreferences}) {
        EXPECT_FALSE(main_->commandState(id).enabled) << id;
    }
    // The handlers check too: a key or a command that arrives anyway is refused.
    QTest::keyClick(view_->listBox(), Qt::Key_Delete);
    view_->OnMoveCmdUp();
    auto* doc = dynamic_cast<CVeltDoc*>(view_->document());
    doc->OnBuildNewTel();
    doc->OnSubmitTel();
    EXPECT_EQ(engineRepeats(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(boxes_.shown.size(), 4u);
    for (const ShownBox& b : boxes_.shown) EXPECT_EQ(b.caption, "Error in the DTE engine");
    EXPECT_EQ(wizard_.runs, 1);
    EXPECT_TRUE(modals_.seen().empty());  // no Submit dialog
    // Between a submission and the run's first command the engine reports nothing in flight:
    // the windows still do not close.
    ASSERT_EQ(engine_.running.load(), 0);
    EXPECT_FALSE(frame_->close());
    EXPECT_FALSE(main_->close());
    EXPECT_EQ(engine_.shutdowns, 0);
    // The run's completion re-enables everything.
    onTelCompleted();
    EXPECT_EQ(TestRunning, 0u);
    for (unsigned id : {cmd::kFileNew, cmd::kDeleteCmd, cmd::kMoveCmdUp, cmd::kExit}) {
        EXPECT_TRUE(main_->commandState(id).enabled) << id;
    }
}

}  // namespace
}  // namespace workbench::test
