/*
 * Implements the session document and the forwarding document, which differ mainly in where their
 * menu commands go: session commands to the hooks, forwarded ones to the TEL list view. The hooks
 * in sessionHooks() are the shared link to the TEL windows, and an unset hook is skipped. Closing
 * a session runs in a fixed order: abort query, save prompt, then onCloseDocument, which releases
 * the TEL before the base class destroys the document. If the main window is closing too, that
 * step also disconnects and shuts down the engine.
 */
#include "workbench/documents.h"

#include <QApplication>
#include <QCursor>
#include <filesystem>
#include <thread>

#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "workbench/child_frames.h"
#include "workbench/engine_facade.h"
#include "workbench/main_frame.h"
#include "workbench/please_wait.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_rules.h"
#include "workbench/velt_app.h"

namespace workbench {

SessionHooks& sessionHooks() {
    static SessionHooks hooks;
    return hooks;
}

// Keeps everything up to and including the last separator, so "/opt/velt/velt2" gives
// "/opt/velt/". A failed link read sets ec instead of throwing and leaves an empty path, which
// yields an empty string.
std::string programFileDirectory() {
    std::error_code ec;
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const std::size_t slash = exe.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

namespace {

// Looks the hook up on each call, so one installed after a document was built still takes effect.
void updateTestDialogs(bool running) {
    if (sessionHooks().updateTestDialogs) sessionHooks().updateTestDialogs(running);
}

}  // namespace

// ---- session document ----------------------------------------------------------------------

CVeltDoc::CVeltDoc() : programDirectory_(programFileDirectory()) {
    CVeltApp* app = CVeltApp::instance();
    // Without an application object the command map stays empty.
    if (!app) return;
    addSessionDocumentCommands(commands_, *app, [this](unsigned id) {
        if (id == cmd::kAbortTel) {
            if (sessionHooks().abortTel) sessionHooks().abortTel();
            return;
        }
        if (sessionHooks().sessionCommand) sessionHooks().sessionCommand(this, id);
    }, updateTestDialogs);
}

bool CVeltDoc::onNewDocument() {
    if (!CDocument::onNewDocument()) return false;
    revision_ = 0xC000;
    // These settings and the two values below are not document members, so a new session resets
    // them for the other code that reads them.
    SessionSettings = SessionSettingWords{};
    CurrentTel = 0;
    TestRunning = 0;
    engine().setOptionWord(1);
    return true;
}

bool CVeltDoc::saveModified() {
    closeCancelled_ = false;
    if (CDocument::saveModified()) return true;
    closeCancelled_ = true;
    return false;
}

bool CVeltDoc::canCloseFrame(CChildFrame* frame) {
    // Only a session window is subject to the base class's rule and save prompt; other frames on
    // this document close unasked.
    if (!dynamic_cast<CTestFrame*>(frame)) return true;
    return CDocument::canCloseFrame(frame);
}

bool CVeltDoc::CloseSession() {
    // An unset hook counts as no running TEL; an answer of 0 stops the close before any save
    // prompt.
    if (sessionHooks().queryAbortRunningTel && sessionHooks().queryAbortRunningTel() == 0) return false;
    closeCancelled_ = false;
    if (!saveModified()) return false;
    if (closeCancelled_) return false;
    onCloseDocument();
    return true;
}

void CVeltDoc::onCloseDocument() {
    SessionHooks& hooks = sessionHooks();
    if (hooks.closeTestDialogs) hooks.closeTestDialogs();
    // Zero means no TEL is loaded, so clearing the value after the release prevents a second
    // release.
    if (CurrentTel != 0) {
        if (hooks.releaseTel) hooks.releaseTel(CurrentTel);
        CurrentTel = 0;
    }
    if (hooks.clearTelDisplayList) hooks.clearTelDisplayList();
    CMainFrame* main = mainFrame();
    CVeltApp* app = CVeltApp::instance();
    // Closing just the session leaves the connections and engine running.
    if (main && main->closingFlag() && app) {
        auto* box = new CPleaseWaitDlg(nullptr);
        box->SetCaption(std::string(resources::loadString(resources::sid::kMainTitle)));
        box->SetLines("", std::string(resources::loadString(resources::sid::kShutdownInProgress)),
                      std::string(resources::loadString(resources::sid::kWaitingForCleanup)));
        // The session's TEL is released: wait until no command is in flight and no executor is
        // busy. The box keeps painting while the user-interface thread waits.
        EngineFacade& eng = engine();
        RunBlockingCall([&eng] {
            while (eng.isTelRunning(0)) std::this_thread::yield();
        });
        box->SetLines("", std::string(resources::loadString(resources::sid::kShutdownInProgress)),
                      std::string(resources::loadString(resources::sid::kClosingEngine)));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Connections go first, while the engine is still up.
        app->DisconnectAll(true);
        app->ShutdownEngine();
        QApplication::restoreOverrideCursor();
        box->close();
    }
    // Must stay last: it destroys the document, so no member may be touched afterwards.
    CDocument::onCloseDocument();
}

// ---- browser and Event Monitor documents ---------------------------------------------------

CForwardingDoc::CForwardingDoc() {
    CVeltApp* app = CVeltApp::instance();
    if (!app) return;
    addForwardingDocumentCommands(commands_, *app, [](unsigned id) {
        if (id == cmd::kAbortTel) {
            if (sessionHooks().abortTel) sessionHooks().abortTel();
            return;
        }
        PostToTelListForm(id);
    }, updateTestDialogs);
}

}  // namespace workbench
