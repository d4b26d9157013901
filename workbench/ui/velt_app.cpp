// CVeltApp: the templates, start-up and exit, closing sessions, the state the command rules
// read, disconnecting, engine shut-down, and the application's commands.
#include "workbench/velt_app.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QFileDialog>
#include <cstdlib>
#include <filesystem>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>

#include "platform/paths.h"
#include "resources/command_ids.h"
#include "resources/help_pages.h"
#include "resources/string_table.h"
#include "workbench/browser_view.h"
#include "workbench/child_frames.h"
#include "workbench/connections.h"
#include "workbench/documents.h"
#include "workbench/engine_facade.h"
#include "workbench/file_dialogs.h"
#include "workbench/ini_profile.h"
#include "workbench/install_component.h"
#include "workbench/install_dialog.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/monitor_view.h"
#include "workbench/please_wait.h"
#include "workbench/scan_dialog.h"
#include "workbench/session_paths.h"
#include "workbench/shell_dialogs.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_support.h"
#include "workbench/tel_detail_form.h"
#include "workbench/tel_list_form.h"
#include "workbench/wizard_dialogs.h"
#include "workbench/tel_session_ui.h"
#include "workbench/uninstall_dialog.h"

namespace workbench {
namespace {

CVeltApp* gApp = nullptr;
const QColor kGreyedText(128, 128, 128);  // the system's colour of greyed texts

std::string settingsSection() { return std::string(resources::loadString(resources::sid::kSettingsSection)); }
std::string autoConnListEntry() { return std::string(resources::loadString(resources::sid::kAutoConnListEntry)); }
std::string dataFileEntry() { return std::string(resources::loadString(resources::sid::kDataFileLocationEntry)); }

std::string programPath() {
    const std::string dir = programFileDirectory();
    const QString exe = QCoreApplication::applicationFilePath();
    // The fallback adds no separator, so it relies on the directory string ending in one.
    return exe.isEmpty() ? dir + "velt2" : toBytes(exe);
}

void useGreyDialogs() {
    // A palette for the dialog class rather than a style sheet: a style sheet makes every widget
    // of the program, dialog or not, match its rules whenever it is made, shown or moved to
    // another parent.
    // Greyed texts in the system's grey: the style's own disabled text is as light as the grey
    // dialog background and would not show at all.
    QPalette greyed = QApplication::palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        greyed.setColor(QPalette::Disabled, role, kGreyedText);
    }
    QApplication::setPalette(greyed);
    QPalette grey = greyed;
    grey.setBrush(QPalette::Window, QColor(192, 192, 192));
    grey.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    grey.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    QApplication::setPalette(grey, "QDialog");
}

}  // namespace

CVeltApp::CVeltApp(IniProfile& profile, EngineFacade& engine) : profile_(profile), engine_(engine) {
    gApp = this;
    setEngine(&engine_);
    addApplicationCommands(commands_, *this, [this](unsigned id) { handleCommand(id); });
    addConnectionCommands(commands_);
    restoreConnectionList = [](const std::string& path) { RestoreConnectionList(path); };
    disconnectAll = [](bool saveFirst) { DisconnectAllConnections(saveFirst); };
}

CVeltApp::~CVeltApp() {
    mainFrame_.reset();
    stopTelRunWatch();
    sessionTemplate_.reset();
    browserTemplate_.reset();
    testMonitorTemplate_.reset();
    eventMonitorTemplate_.reset();
    setEngine(nullptr);
    gApp = nullptr;
}

CVeltApp* CVeltApp::instance() { return gApp; }

void CVeltApp::registerTemplates() {
    registerMonitorViews();
    registerTelListView();
    registerTelDetailView();
    registerBrowserViews();
    sessionTemplate_ = std::make_unique<CDocTemplate>(
        3, [] { return new CVeltDoc; }, [] { return new CTestFrame; }, ViewKind::TelList);
    browserTemplate_ = std::make_unique<CDocTemplate>(
        4, [] { return new CBrowserDoc; }, [] { return new CBrowserFrame; }, ViewKind::Browser);
    testMonitorTemplate_ = std::make_unique<CDocTemplate>(
        5, [] { return new CVeltDoc; }, [] { return new CListFrame; }, ViewKind::TestMonitor);
    eventMonitorTemplate_ = std::make_unique<CDocTemplate>(
        6, [] { return new CEventMonDoc; }, [] { return new CListFrame; }, ViewKind::EventMonitor);
}

bool CVeltApp::InitInstance() {
    // 1. Grey dialogs with black text.
    useGreyDialogs();
    // 2. The standard profile settings with four recent files.
    recentFiles_.load(profile_);
    // 3. The four templates.
    registerTemplates();
    // 4. The main window.
    mainFrame_ = std::make_unique<CMainFrame>();
    if (!mainFrame_->OnCreate()) {
        mainFrame_.reset();
        return false;
    }
    mainFrame_->installCommand = [] {
        int systemIndex = 0, choice = 0;
        std::string installed;
        RunInstallDialog(systemIndex, choice, installed);
    };
    mainFrame_->uninstallCommand = [this] {
        CUninstallComponentDlg dialog(mainFrame_.get(), kInstallSp);
        dialog.exec();
    };
    mainFrame_->scanCommand = [this] {
        CScanComponentDlg dialog(mainFrame_.get());
        dialog.exec();
    };
    // 5. The engine.
    std::uint32_t status = 0;
    if (!engine_.startup(status)) {
        messageBoxPort().beep();
        messageBoxPort().show(mainFrame_.get(), BoxIcon::None, BoxButtons::Ok,
                              std::string(resources::loadString(resources::sid::kEngineErrorCaption)),
                              std::string(resources::loadString(resources::sid::kStartupFailed)));
        return false;
    }
    engineStarted_ = true;
    // A run's completion is received for the whole application, whatever window is open.
    startTelRunWatch();
    registerTelWizard();
    // 6. Show the main window and paint it at once.
    mainFrame_->show();
    mainFrame_->repaint();
    // 7. The saved connections.
    const std::string autoConn = profile_.getString(settingsSection(), autoConnListEntry(), "");
    RestoreConnections = autoConn.empty() ? 0 : 1;
    if (!autoConn.empty()) {
        SessionSettings.DisableAutoAlignment = 0;
        if (restoreConnectionList) restoreConnectionList(autoConn);
        ConnectionListPath = autoConn;
    } else {
        // The string's folder separator is the original platform's: the path uses one kind. The
        // data folder is made here so that the list can be saved into it at shut-down.
        std::error_code ignored;
        std::filesystem::create_directories(userDataFolder(), ignored);
        ConnectionListPath =
            platform::nativePath(resources::formatString(resources::sid::kDefaultConnectionList, userDataFolder()));
    }
    // 8. The data-file directory.
    DataFileDirectory = profile_.getString(settingsSection(), dataFileEntry(), "");
    // 9. The first, empty session.
    handleCommand(cmd::kFileNew);
    // 10. The help library, once.
    hintlibFunction2(platform::changeExtension(programPath(), ".HLP"), 1);
    started_ = true;
    return true;
}

int CVeltApp::ExitInstance() {
    // Nothing is written after a failed start-up: the settings still hold their initial values
    // and writing them would delete the tester's saved entries.
    if (!started_) return 0;
    if (RestoreConnections) {
        profile_.writeString(settingsSection(), autoConnListEntry(), ConnectionListPath);
    } else {
        // Removing the entry makes the next start read an empty path and skip restoring.
        profile_.deleteEntry(settingsSection(), autoConnListEntry());
    }
    if (!DataFileDirectory.empty()) {
        profile_.writeString(settingsSection(), dataFileEntry(), DataFileDirectory);
    } else {
        profile_.deleteEntry(settingsSection(), dataFileEntry());
    }
    recentFiles_.save(profile_);
    // No session was open at the end, so its close did not stop the engine: close the
    // connections (without writing the connection list) and stop the engine's threads here.
    if (engineStarted_ && !engineShutDown_) {
        // Connections are closed while the engine is still running, then the engine is stopped.
        DisconnectAll(false);
        ShutdownEngine();
    }
    return 0;
}

// Asks the first session document found and passes on its answer; false means the caller must drop
// its command. Documents of the test monitor template are not asked, although they have the same
// type. Returning straight away also avoids resuming the loop over a list that the close may have
// changed.
bool CVeltApp::QueryCloseSessions() {
    if (!sessionTemplate_) return true;
    for (CDocument* doc : sessionTemplate_->documents()) {
        if (auto* session = dynamic_cast<CVeltDoc*>(doc)) return session->CloseSession();
    }
    return true;
}

bool CVeltApp::IsTelEditorOpen() const {
    if (!sessionTemplate_) return false;
    for (CDocument* doc : sessionTemplate_->documents()) {
        if (doc->firstViewOfKind(ViewKind::TelList)) return true;
    }
    return false;
}

bool CVeltApp::testRunning() const { return TestRunning != 0; }

bool CVeltApp::childWindowOpen() const {
    if (!mainFrame_) return false;
    for (QMdiSubWindow* w : mainFrame_->mdiArea()->subWindowList()) {
        if (w->isVisible()) return true;
    }
    return false;
}

bool CVeltApp::telWizardAvailable() const { return workbench::telWizardAvailable(); }

bool CVeltApp::eventMonitorOpen() const { return mainFrame_ && mainFrame_->eventMonitorView(); }

bool CVeltApp::testMonitorOpen() const { return mainFrame_ && mainFrame_->testMonitorView(); }

// Without a current handle the count is 0 and the engine is not called.
std::uint32_t CVeltApp::currentTelSteps() const { return CurrentTel ? engine_.handleCount(CurrentTel) : 0; }

// An installed hook replaces the default entirely. The fallback just clears the connection list
// and ignores saveFirst.
void CVeltApp::DisconnectAll(bool saveFirst) {
    if (disconnectAll) {
        disconnectAll(saveFirst);
        return;
    }
    connections_.clear();
}

void CVeltApp::ShutdownEngine() {
    if (!engineStarted_ || engineShutDown_) return;
    engineShutDown_ = true;
    stopTelRunWatch();
    EngineFacade& eng = engine_;
    RunBlockingCall([&eng] { eng.shutdown(); });
}

void CVeltApp::showHelp(unsigned context) { HelpWindow::instance().showContext(context); }

void CVeltApp::openSession(const std::optional<std::string>& path) {
    if (!sessionTemplate_) return;
    CDocument* doc = sessionTemplate_->openDocumentFile(path);
    // Only a named file that really opened enters the recent list; a new, untitled session does
    // not.
    if (path && doc) recentFiles_.add(*path);
}

void CVeltApp::handleCommand(unsigned id) {
    if (id >= cmd::kRecentFirst && id <= cmd::kRecentLast) {
        const std::size_t index = id - cmd::kRecentFirst;
        if (index >= recentFiles_.entries().size() || !QueryCloseSessions()) return;
        const std::string path = recentFiles_.entries()[index];
        if (!sessionTemplate_->openDocumentFile(path)) {
            recentFiles_.remove(index);
        } else {
            recentFiles_.add(path);
        }
        return;
    }
    switch (id) {
        case cmd::kFileNew:
            if (QueryCloseSessions()) openSession(std::nullopt);
            break;
        case cmd::kFileOpen: {
            if (!QueryCloseSessions()) break;
            const std::string strings = sessionTemplate_ ? sessionTemplate_->docStrings() : std::string();
            FileDialogSpec spec;
            spec.title = "Open";
            spec.filter = sessionFileFilter(strings);
            spec.mustExist = true;
            if (const std::optional<std::string> path = chooseOpenFile(mainFrame_.get(), spec)) openSession(*path);
            break;
        }
        case cmd::kAbout: {
            CAboutDlg dialog(mainFrame_.get());
            dialog.exec();
            break;
        }
        case cmd::kHelpFinder: showHelp(resources::kHelpContents); break;
        case cmd::kGlossary: showHelp(resources::kHelpGlossary); break;
        case cmd::kDmtfContact: showHelp(resources::kHelpDmtfContact); break;
        case cmd::kExit:
            if (mainFrame_) mainFrame_->close();
            break;
        default: break;
    }
}

// Needs an existing QApplication. Returns 1 when start-up fails, without calling ExitInstance;
// otherwise the result comes from ExitInstance, not from the event loop. The application object
// outlives that call, so its windows and templates are still there while settings are saved.
int runWorkbench(IniProfile& profile, EngineFacade& engine) {
    CVeltApp app(profile, engine);
    if (!app.InitInstance()) return 1;
    QApplication::exec();
    return app.ExitInstance();
}

}  // namespace workbench
