// CVeltDoc: new, open, save and close of a session, its save prompt, its commands, and the end
// of the engine when the main window closes.
#include <QApplication>
#include <QCursor>
#include <chrono>
#include <thread>

#include "engine/dte_tel.h"
#include "engine/dte_tel_file.h"
#include "platform/paths.h"
#include "platform/timing.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/engine_facade.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/please_wait.h"
#include "workbench/session_dialogs.h"
#include "workbench/session_file.h"
#include "workbench/session_paths.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_rules.h"
#include "workbench/tel_display_list.h"
#include "workbench/tel_edits.h"
#include "workbench/tel_session_ui.h"
#include "workbench/velt_app.h"

namespace workbench {
namespace {

constexpr DteStatus kComponentNotFound = 0x60000524;

std::string str(unsigned id) { return std::string(resources::loadString(id)); }

// The class library's message for a session file that could not be read or written.
void showFileError(SessionFileStatus status, const std::string& path) {
    ShowWarningBox(nullptr, str(resources::sid::kMainTitle), sessionFileErrorText(status, path));
}

}  // namespace

CVeltDoc::CVeltDoc() : programDirectory_(programFileDirectory()) {
    // A bare document (shown by a Test Monitor without a session) has nothing to save.
    commands_.onUpdate(cmd::kFileSave, [this](CommandUpdate& u) { u.enable(session_); });
    commands_.onUpdate(cmd::kFileSaveAs, [this](CommandUpdate& u) { u.enable(session_); });
    CVeltApp* app = CVeltApp::instance();
    if (!app) return;
    addSessionDocumentCommands(commands_, *app, [this](unsigned id) { onSessionCommand(id); }, UpdateTestDialogs);
}

void CVeltDoc::onSessionCommand(unsigned id) {
    switch (id) {
        case cmd::kBuildTel: OnBuildNewTel(); break;
        case cmd::kSubmitTel: OnSubmitTel(); break;
        case cmd::kAbortTel: AbortTel(); break;
        case cmd::kPreferences: OnPreferences(); break;
        case cmd::kSessionNotes: OnSessionNotes(); break;
        default: break;
    }
}

// ---- new, open, save -------------------------------------------------------------------------

bool CVeltDoc::onNewDocument() {
    if (!CDocument::onNewDocument()) return false;
    revision_ = kSessionRevisionWord;
    SessionSettings = SessionSettingWords{};
    CurrentTel = 0;
    TestRunning = 0;
    engine().setOptionWord(1);
    session_ = true;
    return true;
}

bool CVeltDoc::onOpenDocument(const std::string& givenPath) {
    const std::string path = absolutePath(givenPath);
    SessionFileContents contents;
    const SessionFileStatus status = readSessionFile(path, contents);
    if (status != SessionFileStatus::Ok) {
        showFileError(status, path);
        return false;
    }
    SessionSettings = sessionSettingsFromWords(contents.words);
    logPath_ = contents.logPath;
    notes_ = contents.notes;
    if (contents.revision != 0) {
        messageBoxPort().show(nullptr, BoxIcon::None, BoxButtons::Ok, str(resources::sid::kSessionFileErrorCaption),
                              str(resources::sid::kUnknownRevisionText));
    }
    setModified(false);
    revision_ = kSessionRevisionWord;
    SessionSettings.DecimalDisplay = 1;
    SessionSettings.ReservedSessionWord = 0;
    telPath_ = sessionTelPath(path);
    engine().setOptionWord(static_cast<std::uint16_t>(SessionSettings.EngineOptionWord));
    TestRunning = 0;
    session_ = true;
    loadSessionTel();
    return true;
}

void CVeltDoc::loadSessionTel() {
    // The TEL's name was derived from the session's: it is found whatever its letter case.
    const std::string telFile = platform::findNoCase(telPath_).value_or(telPath_);
    DteStatus status = 0;
    std::uint16_t unbound = 0;
    CurrentTel = DteLoadTelFile(telFile.c_str(), &status, &unbound);
    if (status == kComponentNotFound) {
        ShowWarningBox(nullptr, str(resources::sid::kComponentsMissingCaption),
                       resources::formatString(resources::sid::kComponentsMissingText, std::to_string(unbound)));
    }
    if (CurrentTel != 0) RebuildTelDisplayList(CurrentTel);
}

bool CVeltDoc::onSaveDocument(const std::string& givenPath) {
    const std::string path = absolutePath(givenPath);
    const std::string telPath = sessionTelPath(path);
    if (platform::equalsNoCase(telPath, path)) {
        showFileError(SessionFileStatus::NamedLikeItsTel, path);
        return false;
    }
    telPath_ = telPath;
    if (CurrentTel != 0) {
        const DteStatus telStatus = DteSaveTelFile(CurrentTel, telPath_.c_str());
        // The session file is still written; the tester learns that the TEL was not.
        if (telStatus != kDteSuccess) ShowEngineErrorBox(nullptr, telStatus);
    }
    setTitle(fileTitleOf(path));
    updateAllViews(nullptr, 4);
    SessionFileContents contents;
    contents.words = sessionWordsOf(SessionSettings);
    contents.logPath = logPath_;
    contents.notes = notes_;
    const SessionFileStatus status = writeSessionFile(path, contents);
    if (status != SessionFileStatus::Ok) {
        showFileError(status, path);
        return false;
    }
    revision_ = kSessionRevisionWord;
    return true;
}

// ---- closing ---------------------------------------------------------------------------------

bool CVeltDoc::saveModified() {
    closeCancelled_ = false;
    if (CDocument::saveModified()) return true;
    closeCancelled_ = true;
    return false;
}

bool CVeltDoc::canCloseFrame(CChildFrame* frame) {
    if (!dynamic_cast<CTestFrame*>(frame)) return true;
    return CDocument::canCloseFrame(frame);
}

bool CVeltDoc::CloseSession() {
    if (!QueryAbortRunningTel()) return false;
    closeCancelled_ = false;
    if (!saveModified()) return false;
    if (closeCancelled_) return false;
    onCloseDocument();
    return true;
}

void CVeltDoc::onCloseDocument() {
    CloseTestDialogs();
    if (CurrentTel != 0) {
        ReleaseTel(CurrentTel);
        CurrentTel = 0;
    }
    ClearTelDisplayList();
    CMainFrame* main = mainFrame();
    CVeltApp* app = CVeltApp::instance();
    if (main && main->closingFlag() && app) {
        auto* box = new CPleaseWaitDlg(nullptr);
        box->SetCaption(str(resources::sid::kMainTitle));
        box->SetLines("", str(resources::sid::kShutdownInProgress), str(resources::sid::kWaitingForCleanup));
        // The session's TEL is released: wait until no command is in flight and no executor is
        // busy. The wait runs off the window thread, so the box goes on painting.
        EngineFacade& eng = engine();
        RunBlockingCall([&eng] {
            const auto pause = std::chrono::milliseconds(platform::timing().pollMs);
            while (eng.isTelRunning(0)) std::this_thread::sleep_for(pause);
        });
        box->SetLines("", str(resources::sid::kShutdownInProgress), str(resources::sid::kClosingEngine));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        app->DisconnectAll(true);
        app->ShutdownEngine();
        QApplication::restoreOverrideCursor();
        box->close();
    }
    CDocument::onCloseDocument();
}

// ---- the session commands --------------------------------------------------------------------

void CVeltDoc::OnBuildNewTel() {
    if (BuildNewTel() == 0) return;
    setModified(true);
    updateAllViews(nullptr, 1);
}

void CVeltDoc::OnSubmitTel() {
    if (logPath_.empty()) logPath_ = logPathForSubmit(pathName());
    SubmitTel(logPath_);
}

void CVeltDoc::OnPreferences() {
    CPreferencesDlg dialog(mainFrame());
    dialog.setValues(currentPreferences());
    if (dialog.exec() == QDialog::Accepted) applyPreferences(dialog.values());
}

void CVeltDoc::OnSessionNotes() {
    CSessionDescriptionDlg dialog(mainFrame());
    dialog.setCaption(str(resources::sid::kSessionNotesCaption));
    dialog.setText(notes_);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string text = dialog.text();
    if (text == notes_) return;
    notes_ = text;
    setModified(true);
}

}  // namespace workbench
