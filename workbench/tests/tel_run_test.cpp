// TEL runs from the windows against the engine linked into the program and a Service Provider
// of our own in-process: submit with commands in flight and the progress dialog's counts, the
// log-file choice, abort with commands in flight, a run whose session window closed before it
// ended, and a submission that fails.
#include <QListView>
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "dialog_driver.h"
#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "gui_fixture.h"
#include "resources/command_ids.h"
#include "system_fixture.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/main_frame.h"
#include "workbench/please_wait.h"
#include "workbench/shell_globals.h"
#include "workbench/submit_dialogs.h"
#include "workbench/tel_detail_form.h"
#include "workbench/tel_list_form.h"
#include "workbench/tel_session_ui.h"

namespace workbench::test {
namespace {

constexpr DteCommandCode kGetVersion = 0x1003;

// Fills the Submit dialog and presses Submit.
ModalDialogs::Action submitWith(int iterations, int maximum) {
    return [=](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("105"));
        type(d, 1100, QString::number(iterations));
        type(d, 1101, QString::number(maximum));
        press(d, 1103);
    };
}

class TelRun : public SystemWindows {
protected:
    void SetUp() override {
        SystemWindows::SetUp();
        if (HasFatalFailure()) return;
        startLinked();
        if (HasFatalFailure()) return;
        main_ = app_->mainFrame();
        connection_ = DteOpenConnection("", "local", "");
        ASSERT_TRUE(connection_);
        app_->connections().add({"local", 36865, connection_});
        setTelWizardRunner([this](DteHandle tel) { return fillTel(tel); });
    }
    void TearDown() override {
        if (DteIsStarted() && DteRunActive() != 0) {
            DteStopTel(1);
            pumpUntil([] { return DteRunActive() == 0; });
        }
        if (sp_ && sp_->running()) sp_->setFault(kGetVersion, 0, 0, 0);
        if (main_ && main_->isVisible()) {
            boxes_.answers = {BoxAnswer::No, BoxAnswer::No};
            main_->close();  // the session's close shuts the engine down
        }
        SystemWindows::TearDown();
    }

    // The wizard stand-in: `steps` steps of DmiGetVersion with the repeat count given, the first
    // of `firstRecords` records.
    bool fillTel(DteHandle tel) {
        for (int i = 0; i < steps_; ++i) {
            const std::uint16_t records = i == 0 ? firstRecords_ : 1;
            DteTelCommand* array = DteInitTelCommands(nullptr, records);
            for (std::uint16_t r = 0; r < records; ++r) {
                array[r].command = kGetVersion;
                array[r].connectionNumber = 1;
            }
            array[0].repeat = repeat_;
            if (i == 0 && !componentName_.empty()) {
                array[0].componentId = 5;
                array[0].componentName = strdup(componentName_.c_str());
            }
            DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(array));
        }
        return true;
    }
    void build(int steps, std::uint16_t repeat = 1) {
        steps_ = steps;
        repeat_ = repeat;
        main_->routeCommand(cmd::kBuildTel);
        pump();
        ASSERT_NE(CurrentTel, 0u);
    }
    CChildFrame* sessionFrame() const {
        for (QMdiSubWindow* w : main_->mdiArea()->subWindowList()) {
            if (auto* f = dynamic_cast<CTestFrame*>(w)) return f;
        }
        return nullptr;
    }

    CMainFrame* main_ = nullptr;
    DteConnection* connection_ = nullptr;
    int steps_ = 1;
    std::uint16_t repeat_ = 1;
    std::uint16_t firstRecords_ = 1;
    std::string componentName_;  // the first step names this component when set
};

TEST_F(TelRun, SubmitWithCommandsInFlightCountsAndCompletes) {
    build(3);
    sp_->setFault(kGetVersion, 0, 0, 30);  // every command takes a while: several are in flight
    modals_.then(submitWith(4, 3));
    main_->routeCommand(cmd::kSubmitTel);
    ASSERT_EQ(TestRunning, 1u) << (boxes_.shown.empty() ? "" : boxes_.shown.back().text);
    EXPECT_EQ(SessionSettings.DefaultIterationCount, 4);  // the entered counts are the new defaults
    EXPECT_EQ(SessionSettings.DefaultMaxSimultaneous, 3);

    CTelProgressDlg* progress = progressDialog();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->totalText(), QStringLiteral("12"));  // 3 commands times 4 iterations
    EXPECT_EQ(progress->executedBar()->maximum(), 12);
    EXPECT_EQ(progress->analysedBar()->maximum(), 12);
    EXPECT_TRUE(progress->cancelTestButton()->isEnabled());
    // Logging to the Test Monitor opened one, minimised.
    ASSERT_TRUE(main_->testMonitorView());
    EXPECT_TRUE(main_->testMonitorView()->frame()->isMinimized());
    for (unsigned id : {cmd::kFileNew, cmd::kSubmitTel, cmd::kExit}) EXPECT_FALSE(main_->commandState(id).enabled) << id;
    EXPECT_TRUE(main_->commandState(cmd::kAbortTel).enabled);
    EXPECT_FALSE(main_->close());  // the main window stays while a TEL runs

    ASSERT_TRUE(pumpUntil([] { return TestRunning == 0; }));
    EXPECT_EQ(progress->executedBar()->value(), 12);
    EXPECT_EQ(progress->analysedBar()->value(), 12);
    EXPECT_TRUE(progress->isVisible());  // it stays after the run
    main_->commandState(cmd::kAbortTel);  // a command-state pass tells the dialogs
    EXPECT_FALSE(progress->cancelTestButton()->isEnabled());
    for (unsigned id : {cmd::kFileNew, cmd::kSubmitTel, cmd::kExit}) EXPECT_TRUE(main_->commandState(id).enabled) << id;
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(TelRun, TheLogFileIsChosenBeforeTheRun) {
    build(2);
    SessionSettings.LogResultsToFile = 1;
    SessionSettings.LogResultsToMonitor = 0;
    const std::string log = (dir_ / "chosen.log").string();
    // Cancelling the log-file dialog submits nothing, but the counts entered stay the defaults.
    modals_.then(submitWith(2, 1));
    modals_.then([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Select a Log file name"));
        d->reject();
    });
    main_->routeCommand(cmd::kSubmitTel);
    EXPECT_EQ(TestRunning, 0u);
    EXPECT_EQ(DteRunActive(), 0);
    EXPECT_EQ(SessionSettings.DefaultIterationCount, 2);
    EXPECT_FALSE(progressDialog());

    modals_.then(submitWith(2, 1));
    modals_.then([&](QDialog* d) { chooseFile(d, log); });
    main_->routeCommand(cmd::kSubmitTel);
    ASSERT_EQ(TestRunning, 1u);
    EXPECT_FALSE(main_->testMonitorView());  // not logging to the Test Monitor: none opened
    ASSERT_TRUE(pumpUntil([] { return TestRunning == 0; }));
    auto* doc = dynamic_cast<CVeltDoc*>(app_->sessionTemplate()->documents().front());
    EXPECT_EQ(doc->logPath(), log);
    EXPECT_NE(readFile(log).find("DmiGetVersion"), std::string::npos);
}

TEST_F(TelRun, AbortWithCommandsInFlightWaitsWithItsBox) {
    build(1);
    sp_->setFault(kGetVersion, 0, 0, 150);
    modals_.then(submitWith(50, 2));
    main_->routeCommand(cmd::kSubmitTel);
    ASSERT_EQ(TestRunning, 1u);
    ASSERT_TRUE(pumpUntil([] { return DteIsTelRunning(CurrentTel) != 0; }));
    main_->routeCommand(cmd::kAbortTel);
    CPleaseWaitDlg* box = abortWaitBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Aborting TEL execution"));
    EXPECT_EQ(box->line(0).toStdString(), "Waiting for the Service Provider to finish processing outstanding commands.");
    EXPECT_EQ(box->line(1).toStdString(), "Commands not yet submitted to the Service Provider have been cancelled.");
    EXPECT_EQ(box->line(2).toStdString(), "");
    EXPECT_EQ(TestRunning, 1u);  // aborting does not end the run; its completion does
    ASSERT_TRUE(pumpUntil([] { return TestRunning == 0; }));
    EXPECT_FALSE(abortWaitBox());
    ASSERT_TRUE(progressDialog());
    EXPECT_LT(progressDialog()->executedBar()->value(), 50);
}

TEST_F(TelRun, TheRunEndsWhateverWindowShowsTheSession) {
    build(2);
    main_->routeCommand(cmd::kTestMonitor);
    pump();
    ASSERT_TRUE(main_->testMonitorView());
    CDocument* doc = app_->sessionTemplate()->documents().front();
    // The session window closes; the Test Monitor still shows the session and its TEL.
    SessionSettings.ConfirmSessionClosure = 0;
    ASSERT_TRUE(sessionFrame());
    EXPECT_TRUE(sessionFrame()->close());
    pump();
    ASSERT_EQ(app_->sessionTemplate()->documents().size(), 1u);
    EXPECT_FALSE(doc->firstViewOfKind(ViewKind::TelList));
    ASSERT_NE(CurrentTel, 0u);

    sp_->setFault(kGetVersion, 0, 0, 20);
    main_->activateChildFrame(main_->testMonitorView()->frame());
    pump();
    modals_.then(submitWith(3, 2));
    main_->routeCommand(cmd::kSubmitTel);
    ASSERT_EQ(TestRunning, 1u);
    // No TEL list view is open: the application still receives the completion.
    ASSERT_TRUE(pumpUntil([] { return TestRunning == 0; }));
    EXPECT_TRUE(main_->commandState(cmd::kFileNew).enabled);

    // The Test Monitor's close ends the session without a prompt.
    main_->testMonitorView()->frame()->close();
    pump();
    EXPECT_TRUE(app_->sessionTemplate()->documents().empty());
    EXPECT_EQ(CurrentTel, 0u);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(TelRun, AFailedSubmitRemovesItsDialogAndMonitor) {
    build(1, 0);  // a step with a repeat count of 0 is refused by the engine
    modals_.then(submitWith(1, 1));
    main_->routeCommand(cmd::kSubmitTel);
    EXPECT_EQ(TestRunning, 0u);
    EXPECT_FALSE(progressDialog());
    EXPECT_FALSE(main_->testMonitorView());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Error in the DTE engine");
    EXPECT_EQ(boxes_.shown[0].text, DteErrorText(dte_status::kBadParameter));
}

TEST_F(TelRun, TheTelIsSavedBesideTheSessionAndComesBackWithIt) {
    build(3);
    CMainFrame* main = main_;
    auto* view = dynamic_cast<CTelListForm*>(app_->sessionTemplate()->documents().front()->firstViewOfKind(ViewKind::TelList));
    ASSERT_TRUE(view);
    const std::filesystem::path ssn = dir_ / "RUN1.SSN";
    const std::filesystem::path tel = dir_ / "RUN1.TEL";
    modals_.then([&](QDialog* d) { chooseFile(d, (dir_ / "RUN1").string()); });
    main->routeCommand(cmd::kFileSaveAs);
    ASSERT_TRUE(std::filesystem::exists(ssn));
    ASSERT_TRUE(std::filesystem::exists(tel));
    EXPECT_EQ(std::filesystem::file_size(tel), 3u * 112u);  // three records without parts

    // Saving again keeps the selection (and so the detail pane's place).
    view->selectLines({2});
    main->routeCommand(cmd::kFileSave);
    EXPECT_EQ(view->GetSelectedIndexes(), (std::vector<int>{2}));
    EXPECT_TRUE(boxes_.shown.empty());

    // A new session, then the saved one from the recent list: its steps are back, line 0 selected.
    main->routeCommand(cmd::kFileNew);
    pump();
    EXPECT_EQ(CurrentTel, 0u);
    main->routeCommand(cmd::kRecentFirst);
    pump();
    ASSERT_NE(CurrentTel, 0u);
    EXPECT_EQ(DteHandleCount(CurrentTel), 3u);
    view = dynamic_cast<CTelListForm*>(app_->sessionTemplate()->documents().front()->firstViewOfKind(ViewKind::TelList));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->lineCount(), 3);
    EXPECT_EQ(view->GetSelectedIndexes(), (std::vector<int>{0}));
    EXPECT_TRUE(boxes_.shown.empty());

    // A session saved without a TEL leaves the older TEL file as it was; the next open loads it.
    main->routeCommand(cmd::kFileNew);
    pump();
    const auto before = std::filesystem::last_write_time(tel);
    boxes_.answers = {BoxAnswer::Yes};  // replace RUN1.SSN
    modals_.then([&](QDialog* d) { chooseFile(d, ssn.string()); });
    main->routeCommand(cmd::kFileSaveAs);
    EXPECT_EQ(std::filesystem::last_write_time(tel), before);
    main->routeCommand(cmd::kRecentFirst);
    pump();
    EXPECT_EQ(DteHandleCount(CurrentTel), 3u);
}

TEST_F(TelRun, ASaveOrARefreshKeepsTheDetailPanesRecordAndItsPrevAndNext) {
    firstRecords_ = 3;
    build(2);
    CChildFrame* frame = sessionFrame();
    ASSERT_TRUE(frame);
    auto* pane = dynamic_cast<CTelDetailForm*>(static_cast<CTestFrame*>(frame)->rightPane());
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->model().recordCount(), 3u);
    QTest::mouseClick(pane->nextButton(), Qt::LeftButton);  // the second of three records
    ASSERT_EQ(pane->model().recordIndex(), 1u);
    ASSERT_TRUE(pane->prevButton()->isEnabled() && pane->nextButton()->isEnabled());

    modals_.then([&](QDialog* d) { chooseFile(d, (dir_ / "KEEP").string()); });
    main_->routeCommand(cmd::kFileSaveAs);
    ASSERT_TRUE(std::filesystem::exists(dir_ / "KEEP.TEL"));
    main_->routeCommand(cmd::kFileSave);
    app_->sessionTemplate()->documents().front()->updateAllViews(nullptr, 0);
    EXPECT_EQ(pane->model().recordIndex(), 1u);
    EXPECT_TRUE(pane->prevButton()->isEnabled());
    EXPECT_TRUE(pane->nextButton()->isEnabled());
    QTest::mouseClick(pane->nextButton(), Qt::LeftButton);
    EXPECT_EQ(pane->model().recordIndex(), 2u);
    EXPECT_FALSE(pane->nextButton()->isEnabled());

    // With no record shown (two lines selected) an update leaves them off.
    auto* view = dynamic_cast<CTelListForm*>(app_->sessionTemplate()->documents().front()->firstViewOfKind(ViewKind::TelList));
    ASSERT_TRUE(view);
    QListView* list = view->listBox();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(view->GetSelectedIndexes(), (std::vector<int>{0, 1}));
    ASSERT_FALSE(pane->model().record());
    main_->routeCommand(cmd::kFileSave);
    EXPECT_FALSE(pane->prevButton()->isEnabled());
    EXPECT_FALSE(pane->nextButton()->isEnabled());
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown.front().text;
}

TEST_F(TelRun, CommandsWhoseComponentIsMissingAreReportedWhenTheSessionOpens) {
    componentName_ = "Gone Component";
    build(2);
    modals_.then([&](QDialog* d) { chooseFile(d, (dir_ / "MISSING").string()); });
    main_->routeCommand(cmd::kFileSaveAs);
    // The detail pane already said so of the first step ("This command is no longer valid").
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.back().text, "This command is no longer valid.\nThe component has probably been uninstalled.");
    main_->routeCommand(cmd::kFileNew);
    pump();
    boxes_.shown.clear();
    main_->routeCommand(cmd::kRecentFirst);
    pump();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Required component(s) not found");
    EXPECT_EQ(boxes_.shown[0].text, "1 commands in this TEL require components that are not available for test.");
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Exclamation);
    ASSERT_NE(CurrentTel, 0u);  // the TEL opens with them
    EXPECT_EQ(DteHandleCount(CurrentTel), 2u);
}

}  // namespace
}  // namespace workbench::test
