// The handlers and update rules of the application, the main frame, the documents and the
// split child frames, as command maps. The window layer supplies the actions; the rules read
// the shell's state through ShellState.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "workbench/command_router.h"

namespace workbench {

// What the update rules read.
class ShellState {
public:
    virtual ~ShellState() = default;
    virtual std::size_t connectionCount() const = 0;
    virtual bool testRunning() const = 0;          // a TEL runs (TestRunning)
    virtual bool telEditorOpen() const = 0;        // IsTelEditorOpen
    virtual bool eventMonitorOpen() const = 0;
    virtual bool testMonitorOpen() const = 0;
    virtual std::uint32_t currentTelSteps() const = 0;  // steps of CurrentTel
    virtual bool hasRecentFileList() const = 0;
    virtual bool childWindowOpen() const = 0;      // at least one child window is open
    virtual bool telWizardAvailable() const = 0;   // the commands that build steps can run
};

// Side effects of two of the main frame's rules on the main window's current menu.
struct MainFrameMenuHooks {
    std::function<void()> ensureScanComponentItem;  // rule of 32784/32785 when enabled
    std::function<void()> refreshConnectionMenus;   // rule of 36864
};

// New, open, recent sessions, help topics and About.
void addApplicationCommands(CommandMap& map, const ShellState& state, CommandHandler run);

// Monitors, browsers, install, uninstall, scan, window arrangement, help and exit.
void addMainFrameCommands(CommandMap& map, const ShellState& state, CommandHandler run,
                          MainFrameMenuHooks hooks = {});

// The abort rule also tells the TEL dialogs whether a TEL runs.
using TestDialogsUpdate = std::function<void(bool testRunning)>;

// The session document's commands (build, submit, abort, preferences, notes).
void addSessionDocumentCommands(CommandMap& map, const ShellState& state, CommandHandler run,
                                TestDialogsUpdate updateTestDialogs = {});

// The browser and Event Monitor documents: preferences, build and submit go on to the session's
// TEL list view; abort stops the run.
void addForwardingDocumentCommands(CommandMap& map, const ShellState& state, CommandHandler run,
                                   TestDialogsUpdate updateTestDialogs = {});

// Next and previous pane of the split child frames.
void addSplitterFrameCommands(CommandMap& map, CommandHandler run);

}  // namespace workbench
