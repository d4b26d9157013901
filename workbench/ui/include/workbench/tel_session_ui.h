// The session's TEL operations that need windows: build a new TEL with the wizard, submit it
// (the Submit dialog, the log-file dialog, the progress dialog and the Test Monitor), abort it,
// ask before closing while it runs, and the bookkeeping of the two test dialogs (the progress
// dialog and the abort wait box). The run's completion is received here, for the whole
// application, whatever window shows the session. User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/dte_types.h"

namespace workbench {

class CTelProgressDlg;
class CPleaseWaitDlg;

// The build-a-test-list wizard, run modally on a TEL to fill: true when the tester pressed Done
// and the TEL holds the new steps. The TEL stays the caller's in every case. Until a wizard is
// set the commands that need it are disabled.
using TelWizardRunner = std::function<bool(DteHandle tel)>;
void setTelWizardRunner(TelWizardRunner runner);
bool telWizardAvailable();
bool RunTelWizard(DteHandle tel);

// Nonzero when a new TEL replaced the session's (the caller marks the session modified and
// refills its views).
int BuildNewTel();
// Submits CurrentTel; the log path is the session's and may be replaced by the tester's choice.
void SubmitTel(std::string& logPath);
// Stops the run; true when nothing is in flight any more (else the abort wait box shows).
bool AbortTel();
// True when the session may close: no run, or the tester chose to abort and it ended at once.
bool QueryAbortRunningTel();

void ShowTestProgress();
// Cancel Test follows the run state; the abort wait box closes once TestRunning is clear.
void UpdateTestDialogs(bool running);
void ShowAbortWaitBox();
void CloseTestDialogs();
CTelProgressDlg* progressDialog();
CPleaseWaitDlg* abortWaitBox();
// The progress dialog tells that it is closing.
void ForgetProgressDialog(CTelProgressDlg* dialog);

// The completion of a run, received on the engine's channel from engine start to shut-down.
void startTelRunWatch();
void stopTelRunWatch();
// What the completion does: TestRunning := 0, the test dialogs and the command states follow.
void onTelCompleted();

}  // namespace workbench
