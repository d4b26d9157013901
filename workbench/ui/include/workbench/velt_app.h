// CVeltApp: the one application object of velt2 — templates, main window, engine start-up,
// profile, the first session, and the commands of the application as a whole.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "workbench/command_router.h"
#include "workbench/connection_list.h"
#include "workbench/recent_files.h"
#include "workbench/shell_rules.h"

namespace workbench {

class CDocTemplate;
class CMainFrame;
class IniProfile;
class EngineFacade;

class CVeltApp final : public ShellState {
public:
    // The profile and the engine are not owned; both outlive the application object.
    CVeltApp(IniProfile& profile, EngineFacade& engine);
    ~CVeltApp() override;

    static CVeltApp* instance();

    bool InitInstance();
    int ExitInstance();
    bool QueryCloseSessions();
    bool IsTelEditorOpen() const;

    CMainFrame* mainFrame() const { return mainFrame_.get(); }
    CDocTemplate* sessionTemplate() const { return sessionTemplate_.get(); }
    CDocTemplate* browserTemplate() const { return browserTemplate_.get(); }
    CDocTemplate* testMonitorTemplate() const { return testMonitorTemplate_.get(); }
    CDocTemplate* eventMonitorTemplate() const { return eventMonitorTemplate_.get(); }
    ConnectionList& connections() { return connections_; }
    RecentFileList& recentFiles() { return recentFiles_; }
    const CommandMap& commands() const { return commands_; }
    bool started() const { return started_; }
    bool engineShutDown() const { return engineShutDown_; }

    // The session close at shut-down: the connections, then the engine (once).
    void DisconnectAll(bool saveFirst);
    void ShutdownEngine();

    // ShellState
    std::size_t connectionCount() const override { return connections_.count(); }
    bool testRunning() const override;
    bool telEditorOpen() const override { return IsTelEditorOpen(); }
    bool eventMonitorOpen() const override;
    bool testMonitorOpen() const override;
    std::uint32_t currentTelSteps() const override;
    bool hasRecentFileList() const override { return !recentFiles_.entries().empty(); }
    bool childWindowOpen() const override;
    bool telWizardAvailable() const override;

    // Hooks for the connection list (restore at start-up); the connections window adds them.
    std::function<void(const std::string& path)> restoreConnectionList;
    std::function<void(bool saveFirst)> disconnectAll;

    // The help window for a context number (0: the help topics).
    static void showHelp(unsigned context);

private:
    void handleCommand(unsigned id);
    void openSession(const std::optional<std::string>& path);
    void registerTemplates();

    IniProfile& profile_;
    EngineFacade& engine_;
    std::unique_ptr<CDocTemplate> sessionTemplate_, browserTemplate_, testMonitorTemplate_, eventMonitorTemplate_;
    std::unique_ptr<CMainFrame> mainFrame_;
    ConnectionList connections_;
    RecentFileList recentFiles_{4};
    CommandMap commands_;
    bool started_ = false;
    bool engineStarted_ = false;
    bool engineShutDown_ = false;
};

// The program on an existing QApplication: start-up, the message loop, exit. Returns the
// process's exit code (1 when the start-up failed).
int runWorkbench(IniProfile& profile, EngineFacade& engine);

}  // namespace workbench
