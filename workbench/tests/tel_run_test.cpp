// TEL runs from the windows against the engine linked into the program and a Service Provider
// of our own in-process: submit with commands in flight and the progress dialog's counts, the
// log-file choice, abort with commands in flight, a run whose session window closed before it
// ended, and a submission that fails.
#include <QMdiArea>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <fstream>
#include <sstream>

#include "dialog_driver.h"
#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "gui_fixture.h"
#include "platform/timing.h"
#include "resources/command_ids.h"
#include "sp_fixture_engine.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/main_frame.h"
#include "workbench/please_wait.h"
#include "workbench/shell_globals.h"
#include "workbench/submit_dialogs.h"
#include "engine/dte_database.h"
#include "engine/dte_install.h"
#include "workbench/tel_detail_form.h"
#include "workbench/tel_display_list.h"
#include "workbench/tel_list_form.h"
#include "workbench/tel_session_ui.h"
#include "workbench/wizard_dialogs.h"
#include "workbench/wizard_table.h"
#include <QComboBox>

namespace workbench::test {
namespace {

constexpr DteCommandCode kGetVersion = 0x1003;

platform::TimingProfile quickTiming() {
    platform::TimingProfile t;
    t.pollMs = 1;
    t.dmiRetryMs = 1;
    t.installPollMs = 2;
    t.poolStopPollMs = 2;
    t.schedulerBusyWaitMs = 5;
    t.schedulerIdleWaitMs = 200;
    t.loggerBusyWaitMs = 5;
    t.loggerIdleWaitMs = 200;
    return t;
}

// Fills the Submit dialog and presses Submit.
ModalDialogs::Action submitWith(int iterations, int maximum) {
    return [=](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("105"));
        type(d, 1100, QString::number(iterations));
        type(d, 1101, QString::number(maximum));
        press(d, 1103);
    };
}

class TelRun : public WorkbenchWindows {
protected:
    void SetUp() override {
        WorkbenchWindows::SetUp();
        sp_ = std::make_unique<enginetest::LocalSp>();
        ASSERT_TRUE(sp_->running()) << sp_->error();
        linked_ = makeLinkedEngine();
        profile_ = std::make_unique<IniProfile>(profilePath_);
        app_ = std::make_unique<CVeltApp>(*profile_, *linked_);
        ASSERT_TRUE(app_->InitInstance());
        pump();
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
        if (DteIsStarted()) DteShutdown();
        WorkbenchWindows::TearDown();
        linked_.reset();
        sp_.reset();
    }

    // The wizard stand-in: `steps` steps of DmiGetVersion with the repeat count given.
    bool fillTel(DteHandle tel) {
        for (int i = 0; i < steps_; ++i) {
            DteTelCommand* array = DteInitTelCommands(nullptr, 1);
            array[0].command = kGetVersion;
            array[0].connectionNumber = 1;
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

    platform::TimingOverride quick_{quickTiming()};
    std::unique_ptr<enginetest::LocalSp> sp_;
    std::unique_ptr<EngineFacade> linked_;
    CMainFrame* main_ = nullptr;
    DteConnection* connection_ = nullptr;
    int steps_ = 1;
    std::uint16_t repeat_ = 1;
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
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("DmiGetVersion"), std::string::npos);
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


// A component of our own for the wizard: settings of each access and a few data types, and a
// keyed table of three ports.
std::string wizardMif(const std::string& name) {
    return "Start Component\n  Name = \"" + name + "\"\n"
           "  Start Group\n    Name = \"ComponentID\"\n    Class = \"DMTF|ComponentID|001\"\n    ID = 1\n"
           "    Start Attribute\n      Name = \"Manufacturer\"\n      ID = 1\n      Access = Read-Only\n"
           "      Type = String(32)\n      Value = \"Velt Lab\"\n    End Attribute\n  End Group\n"
           "  Start Group\n    Name = \"Settings\"\n    Class = \"WIZ|Settings|001\"\n    ID = 2\n"
           "    Start Attribute\n      Name = \"Mode\"\n      ID = 1\n      Access = Read-Write\n"
           "      Type = Start Enum\n0 = \"Off\"\n1 = \"On\"\nEnd Enum\n      Value = \"On\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Model\"\n      ID = 2\n      Access = Read-Only\n"
           "      Type = String(16)\n      Value = \"m1\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Secret\"\n      ID = 3\n      Access = Write-Only\n"
           "      Type = Integer\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Installed\"\n      ID = 4\n      Access = Read-Only\n"
           "      Type = Date\n      Value = \"19990101000000.000000+000\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Bytes\"\n      ID = 5\n      Access = Read-Only\n"
           "      Type = Counter64\n      Value = 7\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Level\"\n      ID = 6\n      Access = Read-Write\n"
           "      Type = Integer\n      Value = 3\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Label\"\n      ID = 7\n      Access = Read-Write\n"
           "      Type = String(16)\n      Value = \"lab\"\n    End Attribute\n  End Group\n"
           "  Start Group\n    Name = \"Port\"\n    Class = \"WIZ|Port|001\"\n    Key = 1\n"
           "    Start Attribute\n      Name = \"Index\"\n      ID = 1\n      Access = Read-Only\n"
           "      Type = Integer\n      Value = 0\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Name\"\n      ID = 2\n      Access = Read-Write\n"
           "      Type = String(16)\n      Value = \"\"\n    End Attribute\n"
           "    Start Attribute\n      Name = \"Speed\"\n      ID = 3\n      Access = Read-Write\n"
           "      Type = Counter\n      Value = 0\n    End Attribute\n  End Group\n"
           "  Start Table\n    Name = \"Ports\"\n    Class = \"WIZ|Port|001\"\n    ID = 3\n"
           "    {1, \"alpha\", 10}\n    {2, \"beta\", 20}\n    {3, \"gamma\", 30}\n  End Table\n"
           "End Component\n";
}

// Drives the wizard dialog: picks lines by their text and presses its buttons.
struct WizardHand {
    CBuildTestListDlg* d;
    void pick(const std::string& text) {
        for (int i = 0; i < d->lineCount(); ++i) {
            if (d->lineText(i) == text) {
                d->selectLine(i);
                return;
            }
        }
        std::string all;
        for (int i = 0; i < d->lineCount(); ++i) all += "[" + d->lineText(i) + "]";
        ADD_FAILURE() << "no line \"" << text << "\" at " << d->model().screen().title << " among " << all;
    }
    void pickAt(int row) { d->selectLine(row); }
    void next() { press(d, wizard_control::kNext); }
    void choose(const std::string& text) {
        pick(text);
        next();
    }
    void value(const std::string& text) {
        d->valueEdit()->setText(QString::fromStdString(text));
        next();
    }
    std::uint32_t step() const { return d->model().currentStep(); }
};

class WizardRun : public TelRun {
protected:
    void SetUp() override {
        TelRun::SetUp();
        if (HasFatalFailure()) return;
        setTelWizardRunner(runBuildTestListWizard);
        // The components go into the Service Provider first; a new connection's browse scan lists
        // them, and the internal database takes their ids from it.
        std::vector<std::pair<std::string, std::uint32_t>> installed;
        for (const char* name : {"Wizard Test A", "Wizard Test B", "Wizard Test C"}) {
            const std::string path = (dir_ / (std::string(name) + ".mif")).string();
            std::ofstream(path) << wizardMif(name);
            DmiErrorStatus status = 0;
            const std::uint32_t spId = DteSpInstallComponent(path.c_str(), connection_, &status, 0);
            ASSERT_NE(spId, 0u) << std::hex << status;
            installed.emplace_back(path, spId);
        }
        app_->connections().clear();
        DteCloseConnection(connection_);
        connection_ = DteOpenConnection("", "local", "");
        ASSERT_TRUE(connection_);
        app_->connections().add({"local", 36865, connection_});
        DteSetAutoAlignment(1);
        for (const auto& [path, spId] : installed) {
            std::uint32_t id = 0;
            ASSERT_EQ(DteDbInstallComponent(path.c_str(), connection_, &id), kDteSuccess) << path;
            ASSERT_EQ(id, spId) << path;
        }
        DteSetAutoAlignment(0);
    }
    // Builds with the wizard; the action fills it; OK ends it.
    void buildWith(const std::function<void(WizardHand&)>& fill) {
        modals_.then([fill](QDialog* dialog) {
            WizardHand hand{dynamic_cast<CBuildTestListDlg*>(dialog)};
            ASSERT_TRUE(hand.d);
            fill(hand);
            press(dialog, wizard_control::kOk);
        });
        main_->routeCommand(cmd::kBuildTel);
        pump();
    }
    std::string runAndReadLog() {
        SessionSettings.LogResultsToFile = 1;
        SessionSettings.LogResultsToMonitor = 0;
        const std::string log = (dir_ / "wizard.log").string();
        modals_.then(submitWith(1, 1));
        modals_.then([log](QDialog* d) { chooseFile(d, log); });
        main_->routeCommand(cmd::kSubmitTel);
        EXPECT_EQ(TestRunning, 1u);
        EXPECT_TRUE(pumpUntil([] { return TestRunning == 0; }));
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    CTelDetailForm* detail() const {
        for (QMdiSubWindow* w : main_->mdiArea()->subWindowList()) {
            if (auto* f = dynamic_cast<CTestFrame*>(w)) return dynamic_cast<CTelDetailForm*>(f->rightPane());
        }
        return nullptr;
    }
};

TEST_F(WizardRun, GetAttributeOnAKeyedRowRunsAndShowsInTheDetailPane) {
    buildWith([](WizardHand& h) {
        h.choose("");  // the local system has no name
        h.choose("DmiGetAttribute");
        h.choose("Wizard Test A");
        h.choose("Ports");
        ASSERT_EQ(h.step(), wizard_step::kRow);
        h.pickAt(2);  // the second port
        h.next();
        h.choose("Speed");
        ASSERT_EQ(h.step(), wizard_step::kDone);
        press(h.d, wizard_control::kDoneButton);
        EXPECT_EQ(h.step(), wizard_step::kSystem);
    });
    ASSERT_NE(CurrentTel, 0u);
    ASSERT_EQ(telDisplayList().size(), 1u);
    EXPECT_EQ(telDisplayList()[0].text, "DmiGetAttribute");
    CTelDetailForm* pane = detail();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->field(1081).toStdString(), "DmiGetAttribute");
    EXPECT_NE(pane->field(1082).toStdString().find("] Wizard Test A"), std::string::npos);
    EXPECT_EQ(pane->field(1083).toStdString(), "[3] Ports");
    EXPECT_EQ(pane->field(1084).toStdString(), "[3] Speed");
    EXPECT_EQ(pane->field(1085).toStdString(), "[1] 0x2");
    EXPECT_EQ(pane->field(1093).toStdString(), "Keyed");
    const std::string log = runAndReadLog();
    EXPECT_NE(log.find("DmiGetAttribute"), std::string::npos) << log;
    EXPECT_NE(log.find("20"), std::string::npos) << log;  // the second port's speed
}

TEST_F(WizardRun, GetMultipleOverThreeComponentsIsOneStepOfThree) {
    buildWith([](WizardHand& h) {
        h.choose("");
        h.choose("DmiGetMultiple");
        for (const char* name : {"Wizard Test A", "Wizard Test B", "Wizard Test C"}) {
            ASSERT_EQ(h.step(), wizard_step::kComponent);
            h.choose(name);
            h.choose("Settings");  // no keys: no row step
            h.choose("Level");
            h.choose("Unique");
            ASSERT_EQ(h.step(), wizard_step::kDone);
            if (std::string(name) != "Wizard Test C") press(h.d, wizard_control::kAddComp);
        }
        press(h.d, wizard_control::kDoneButton);
    });
    ASSERT_EQ(telDisplayList().size(), 1u);
    EXPECT_EQ(telDisplayList()[0].text, "DmiGetMultiple(3)");
    CTelDetailForm* pane = detail();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->field(1081).toStdString(), "DmiGetMultiple (Unique)");
    EXPECT_FALSE(pane->prevButton()->isEnabled());
    EXPECT_TRUE(pane->nextButton()->isEnabled());
    press(pane, 1091);
    EXPECT_NE(pane->field(1082).toStdString().find("Wizard Test B"), std::string::npos);
    EXPECT_TRUE(pane->prevButton()->isEnabled());
    press(pane, 1091);
    EXPECT_FALSE(pane->nextButton()->isEnabled());
    const std::string log = runAndReadLog();
    EXPECT_NE(log.find("DmiGetMultiple"), std::string::npos) << log;
}

TEST_F(WizardRun, SetMultipleWithThreeValues) {
    buildWith([](WizardHand& h) {
        h.choose("");
        h.choose("DmiSetMultiple");
        h.choose("Wizard Test A");
        h.choose("Settings");
        h.choose("Mode");
        ASSERT_EQ(h.step(), wizard_step::kValue);
        h.d->valueEdit()->setText(QStringLiteral("0"));
        press(h.d, wizard_control::kAddAttr);
        h.choose("Level");
        h.d->valueEdit()->setText(QStringLiteral("9"));
        press(h.d, wizard_control::kAddAttr);
        h.choose("Label");
        h.value("new");
        ASSERT_EQ(h.step(), wizard_step::kDone);
        press(h.d, wizard_control::kDoneButton);
    });
    ASSERT_EQ(telDisplayList().size(), 1u);
    const DteTelStep* step = static_cast<const DteTelStep*>(DteHandleFind(CurrentTel, telDisplayList()[0].stepKey));
    ASSERT_TRUE(step && step->commands[0].values);
    EXPECT_EQ(step->commands[0].values->count, 3u);
    CTelDetailForm* pane = detail();
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->list()->count(), 3);
    EXPECT_EQ(pane->field(1092).toStdString(), "0");
    const std::string log = runAndReadLog();
    EXPECT_NE(log.find("DmiSetMultiple"), std::string::npos) << log;
}

TEST_F(WizardRun, AddRowRefusesAKeyThatExists) {
    bool refused = false;
    modals_.then([&](QDialog* dialog) {
        WizardHand h{dynamic_cast<CBuildTestListDlg*>(dialog)};
        ASSERT_TRUE(h.d);
        h.choose("");
        h.choose("DmiAddRow");
        h.choose("Wizard Test A");
        h.choose("Ports");  // opens the new row dialog: answered below
        EXPECT_EQ(h.step(), wizard_step::kDone);
        press(h.d, wizard_control::kDoneButton);
        press(h.d, wizard_control::kOk);
    });
    modals_.then([&](QDialog* d) {
        auto* row = dynamic_cast<CNewRowDlg*>(d);
        ASSERT_TRUE(row);
        EXPECT_NE(row->attributeLabel().toStdString().find("[1] Index (Integer32) [KEY]"), std::string::npos);
        type(d, 1180, QStringLiteral("2"));  // the second port's key
        press(d, 1183);
        type(d, 1180, QStringLiteral("delta"));
        press(d, 1183);
        type(d, 1180, QStringLiteral("40"));
        press(d, 1);
        refused = d->isVisible();
        type(d, 1180, QStringLiteral("40"));
        press(d, 1182);
        press(d, 1182);
        type(d, 1180, QStringLiteral("9"));  // a new key
        press(d, 1183);
        press(d, 1183);
        press(d, 1);
    });
    main_->routeCommand(cmd::kBuildTel);
    pump();
    EXPECT_TRUE(refused);
    ASSERT_FALSE(boxes_.shown.empty());
    EXPECT_EQ(boxes_.shown.front().caption, "Duplicate Key List");
    ASSERT_EQ(telDisplayList().size(), 1u);
    EXPECT_EQ(telDisplayList()[0].text, "DmiAddRow");
    const std::string log = runAndReadLog();
    EXPECT_NE(log.find("DmiAddRow"), std::string::npos) << log;
}

}  // namespace
}  // namespace workbench::test
