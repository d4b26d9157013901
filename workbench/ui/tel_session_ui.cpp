// The session's TEL operations with their dialogs, and the application's watch of a run's end.
#include "workbench/tel_session_ui.h"

#include <QPointer>
#include <memory>

#include "engine/dte_log.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "resources/string_table.h"
#include "workbench/doc_view.h"
#include "workbench/engine_facade.h"
#include "workbench/file_dialogs.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/please_wait.h"
#include "workbench/qt_channel_sink.h"
#include "workbench/session_paths.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_support.h"
#include "workbench/submit_dialogs.h"
#include "workbench/tel_display_list.h"
#include "workbench/tel_edits.h"
#include "workbench/tel_submit.h"

namespace workbench {
namespace {

constexpr std::uint32_t kCompletedChannel = 5;

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

// Module state of the test dialogs.
struct TestDialogs {
    QPointer<CTelProgressDlg> progress;
    QPointer<CPleaseWaitDlg> abortWait;
    TelWizardRunner wizard;
};
TestDialogs& dialogs() {
    static TestDialogs d;
    return d;
}

// Receives the completion message for the whole application.
class TelRunWatch final : public QObject {
public:
    TelRunWatch() : sink_(this), message_(registerMessage(resources::loadString(resources::sid::kTelCompletedMsg))) {
        subscribed_ = engine().subscribeChannel(kCompletedChannel, &sink_, message_);
    }
    ~TelRunWatch() override {
        if (subscribed_) engine().unsubscribeChannel(kCompletedChannel);
    }

protected:
    bool event(QEvent* e) override {
        if (HoldWhileBlocked(this, e)) return true;
        if (e->type() == shellMessageEventType()) {
            if (static_cast<ShellMessageEvent*>(e)->message() == message_) onTelCompleted();
            return true;
        }
        return QObject::event(e);
    }

private:
    QtChannelSink sink_;
    unsigned message_;
    bool subscribed_ = false;
};
std::unique_ptr<TelRunWatch> gRunWatch;

void refuseWhileRunning() { ShowEngineErrorBox(nullptr, dte_status::kScriptActive); }

void closeProgressDialog() {
    if (CTelProgressDlg* p = dialogs().progress) p->close();
    dialogs().progress = nullptr;
}

// Asks for the log file; false when the tester cancelled.
bool chooseLogFile(std::string& logPath) {
    FileDialogSpec spec;
    spec.title = str(resources::sid::kLogFileTitle);
    spec.filter = str(resources::sid::kLogFileFilter);
    spec.directory = folderOf(logPath);
    spec.fileName = logPath;
    const std::optional<std::string> chosen = chooseOpenFile(mainFrame(), spec);
    if (!chosen) return false;
    logPath = *chosen;
    return true;
}

}  // namespace

void setTelWizardRunner(TelWizardRunner runner) { dialogs().wizard = std::move(runner); }
bool telWizardAvailable() { return static_cast<bool>(dialogs().wizard); }
bool RunTelWizard(DteHandle tel) { return dialogs().wizard && dialogs().wizard(tel); }

int BuildNewTel() {
    if (!TelEditAllowed()) {
        refuseWhileRunning();
        return 0;
    }
    if (CurrentTel != 0 && !AskYesNo(nullptr, str(resources::sid::kConfirmRequestCaption),
                                     str(resources::sid::kReplaceTelQuestion))) {
        return 0;
    }
    const DteHandle tel = DteCreateTel();
    if (tel == 0) {
        ShowEngineErrorBox(nullptr, kDteMallocFailed);
        return 0;
    }
    if (!RunTelWizard(tel)) {
        ReleaseTel(tel);
        return 0;
    }
    if (CurrentTel != 0) ReleaseTel(CurrentTel);
    CurrentTel = tel;
    RebuildTelDisplayList(CurrentTel);
    return 1;
}

void SubmitTel(std::string& logPath) {
    if (CurrentTel == 0) {
        ShowWarningBox(nullptr, str(resources::sid::kInvalidRequest), str(resources::sid::kNoTelToProcess));
        return;
    }
    if (!TelEditAllowed() || DteRunActive() != 0) {
        refuseWhileRunning();
        return;
    }
    CSubmitTelDlg dialog(mainFrame());
    dialog.setValues(submitDialogPresets());
    if (dialog.exec() != QDialog::Accepted) return;
    const SubmitDialogValues values = dialog.values();
    takeSubmitDialogValues(values);
    if (submitAsksForLogFile() && !chooseLogFile(logPath)) return;

    SubmitPlan plan(logPath, CurrentTel, values.iterationCount, values.maxSimultaneous);
    // The log options are never changed under a running logger.
    if (DteRunActive() != 0) {
        refuseWhileRunning();
        return;
    }
    if (DteSetLogOptions(&plan.logOptions()) == 0) {
        ShowWarningBox(nullptr, str(resources::sid::kEngineErrorCaption),
                       "The test log file could not be opened:\n" + plan.logFile());
        return;
    }
    ShowTestProgress();
    CMainFrame* main = mainFrame();
    bool openedMonitor = false;
    if (main && plan.logOptions().logToMonitor && !main->testMonitorView()) {
        main->OpenTestMonitor();
        openedMonitor = main->testMonitorView() != nullptr;
    }
    const DteStatus status = DteSubmitTel(&plan.record());
    CChildFrame* monitor = openedMonitor && main->testMonitorView() ? main->testMonitorView()->frame() : nullptr;
    if (status == kDteSuccess) {
        TestRunning = 1;
        if (CTelProgressDlg* p = dialogs().progress) p->enableCancelTest(true);
        if (monitor) monitor->showMinimized();
        if (main) main->updateToolbarButtons();
        return;
    }
    closeProgressDialog();
    if (monitor) monitor->close();
    ShowEngineErrorBox(nullptr, status);
}

bool AbortTel() {
    DteStopTel(1);
    const bool busy = engine().isTelRunning(CurrentTel) != 0;
    if (busy) ShowAbortWaitBox();
    return !busy;
}

bool QueryAbortRunningTel() {
    bool busy = TelRunGoing();
    if (busy && AskYesNo(nullptr, str(resources::sid::kConfirmRequestCaption),
                         str(resources::sid::kAbortRunningQuestion))) {
        busy = !AbortTel();
    }
    return !busy;
}

void ShowTestProgress() {
    TestDialogs& d = dialogs();
    if (!d.progress) d.progress = new CTelProgressDlg(mainFrame());
    d.progress->reset(CurrentTel, SessionSettings.DefaultIterationCount);
    d.progress->show();
    d.progress->raise();
}

void UpdateTestDialogs(bool running) {
    TestDialogs& d = dialogs();
    if (d.progress) d.progress->enableCancelTest(running);
    if (TestRunning == 0 && d.abortWait) {
        d.abortWait->close();
        d.abortWait = nullptr;
    }
}

void ShowAbortWaitBox() {
    TestDialogs& d = dialogs();
    if (!d.abortWait) d.abortWait = new CPleaseWaitDlg(nullptr);
    d.abortWait->SetCaption(str(resources::sid::kAbortWaitCaption));
    d.abortWait->SetText(str(resources::sid::kAbortWaitText));
}

void CloseTestDialogs() {
    TestDialogs& d = dialogs();
    closeProgressDialog();
    if (d.abortWait) d.abortWait->close();
    d.abortWait = nullptr;
}

CTelProgressDlg* progressDialog() { return dialogs().progress; }
CPleaseWaitDlg* abortWaitBox() { return dialogs().abortWait; }

void ForgetProgressDialog(CTelProgressDlg* dialog) {
    if (dialogs().progress == dialog) dialogs().progress = nullptr;
}

void startTelRunWatch() {
    if (!gRunWatch) gRunWatch = std::make_unique<TelRunWatch>();
}

void stopTelRunWatch() { gRunWatch.reset(); }

void onTelCompleted() {
    TestRunning = 0;
    UpdateTestDialogs(false);
    if (CMainFrame* main = mainFrame()) main->updateToolbarButtons();
}

}  // namespace workbench
