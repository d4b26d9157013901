// The command maps of the application, the main frame, the documents and the split child frames.
#include "workbench/shell_rules.h"

#include "resources/command_ids.h"

namespace workbench {
namespace {

void enableWhenIdle(CommandMap& map, const ShellState& state, unsigned id) {
    map.onUpdate(id, [&state](CommandUpdate& u) { u.enable(!state.testRunning()); });
}

}  // namespace

void addApplicationCommands(CommandMap& map, const ShellState& state, CommandHandler run) {
    // New and Exit get a handler but no rule here, which leaves the decision to the main frame's
    // idle rule.
    for (unsigned id : {cmd::kFileNew, cmd::kFileOpen, cmd::kAbout, cmd::kHelpFinder, cmd::kGlossary,
                        cmd::kDmtfContact, cmd::kExit}) {
        map.onCommand(id, run);
    }
    map.onCommand(cmd::kRecentFirst, cmd::kRecentLast, run);
    // With an active child window this rule comes before the main frame's and decides alone; with
    // none, the main frame's idle rule comes first.
    map.onUpdate(cmd::kFileOpen, [&state](CommandUpdate& u) { u.enable(state.connectionCount() >= 1); });
    map.onUpdate(cmd::kRecentFirst, cmd::kRecentLast, [&state](CommandUpdate& u) {
        u.enable(state.hasRecentFileList() && state.connectionCount() >= 1);
    });
}

void addMainFrameCommands(CommandMap& map, const ShellState& state, CommandHandler run,
                          MainFrameMenuHooks hooks) {
    for (unsigned id : {cmd::kEventMonitor, cmd::kTestMonitor, cmd::kSpDatabase, cmd::kInternalDatabase,
                        cmd::kInstall, cmd::kUninstall, cmd::kScanComponent, cmd::kWindowCascade,
                        cmd::kWindowTile, cmd::kHelpFinder, cmd::kHelp, cmd::kContextHelp,
                        cmd::kDefaultHelp, cmd::kHelpUsing}) {
        map.onCommand(id, run);
    }
    for (unsigned id : {cmd::kFileNew, cmd::kFileOpen, cmd::kFileClose, cmd::kExit, cmd::kClearMonitor,
                        cmd::kInsertCmd, cmd::kAddCmd, cmd::kDeleteCmd, cmd::kMoveCmdUp, cmd::kMoveCmdDown,
                        cmd::kPreferences, cmd::kLoadConnectionList}) {
        enableWhenIdle(map, state, id);
    }
    map.onUpdate(cmd::kWindowCascade, cmd::kWindowTile,
                 [&state](CommandUpdate& u) { u.enable(state.childWindowOpen()); });
    map.onUpdate(cmd::kBuildTel, [&state](CommandUpdate& u) {
        u.enable(state.telEditorOpen() && state.connectionCount() >= 1 && !state.testRunning() &&
                 state.telWizardAvailable());
    });
    auto installRule = [&state, hook = hooks.ensureScanComponentItem](CommandUpdate& u) {
        const bool on = state.connectionCount() >= 1 && !state.testRunning();
        u.enable(on);
        if (on && hook) hook();
    };
    map.onUpdate(cmd::kInstall, installRule);
    map.onUpdate(cmd::kUninstall, installRule);
    map.onUpdate(cmd::kEventMonitor, [&state](CommandUpdate& u) { u.setCheck(state.eventMonitorOpen()); });
    map.onUpdate(cmd::kTestMonitor, [&state](CommandUpdate& u) { u.setCheck(state.testMonitorOpen()); });
    map.onUpdate(cmd::kNewConnection, [hook = hooks.refreshConnectionMenus](CommandUpdate& u) {
        if (hook) hook();
        u.enable(true);
    });
}

namespace {

void addAbortAndSubmitRules(CommandMap& map, const ShellState& state, TestDialogsUpdate updateTestDialogs) {
    // No submission while a TEL runs.
    map.onUpdate(cmd::kSubmitTel, [&state](CommandUpdate& u) {
        u.enable(state.currentTelSteps() >= 1 && !state.testRunning());
    });
    map.onUpdate(cmd::kAbortTel, [&state, updateTestDialogs](CommandUpdate& u) {
        const bool running = state.testRunning();
        u.enable(running);
        if (updateTestDialogs) updateTestDialogs(running);
    });
}

}  // namespace

void addSessionDocumentCommands(CommandMap& map, const ShellState& state, CommandHandler run,
                                TestDialogsUpdate updateTestDialogs) {
    for (unsigned id : {cmd::kBuildTel, cmd::kSubmitTel, cmd::kAbortTel, cmd::kPreferences, cmd::kSessionNotes}) {
        map.onCommand(id, run);
    }
    addAbortAndSubmitRules(map, state, std::move(updateTestDialogs));
}

void addForwardingDocumentCommands(CommandMap& map, const ShellState& state, CommandHandler run,
                                   TestDialogsUpdate updateTestDialogs) {
    for (unsigned id : {cmd::kPreferences, cmd::kBuildTel, cmd::kSubmitTel, cmd::kAbortTel}) {
        map.onCommand(id, run);
    }
    // Preferences go on to the session's TEL list view: with none open there is nobody to edit them.
    map.onUpdate(cmd::kPreferences,
                 [&state](CommandUpdate& u) { u.enable(state.telEditorOpen() && !state.testRunning()); });
    addAbortAndSubmitRules(map, state, std::move(updateTestDialogs));
}

// Adds no rules, so the handlers alone enable both commands while this map is in the chain, unless
// another target has a rule for them.
void addSplitterFrameCommands(CommandMap& map, CommandHandler run) {
    map.onCommand(cmd::kNextPane, run);
    map.onCommand(cmd::kPrevPane, run);
}

}  // namespace workbench
