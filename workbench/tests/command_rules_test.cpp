// The update rules and the routing of the shell's commands, as one table of (state, active
// child window, command) -> (enabled, checked).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/command_ids.h"
#include "workbench/command_router.h"
#include "workbench/shell_rules.h"

namespace workbench {
namespace {

// Each test edits these fields directly. The maps built by Shell go on reading the same object, so
// a field changed after the Shell exists alters the next update. The state must therefore outlive
// the Shell.
struct FakeState final : ShellState {
    std::size_t connections = 0;
    bool running = false;
    bool editorOpen = false;
    bool eventMonitor = false;
    bool testMonitor = false;
    std::uint32_t steps = 0;
    bool recent = false;
    bool children = false;
    // True by default, so a table row has to mention the wizard only when it is absent.
    bool wizard = true;

    std::size_t connectionCount() const override { return connections; }
    bool testRunning() const override { return running; }
    bool telEditorOpen() const override { return editorOpen; }
    bool eventMonitorOpen() const override { return eventMonitor; }
    bool testMonitorOpen() const override { return testMonitor; }
    std::uint32_t currentTelSteps() const override { return steps; }
    bool hasRecentFileList() const override { return recent; }
    bool childWindowOpen() const override { return children; }
    bool telWizardAvailable() const override { return wizard; }
};

enum class Child { None, Session, Browser, EventMonitor, TestMonitor };

// The command maps of one shell, recording which target ran a command.
struct Shell {
    // The recorders and hooks capture this, so a Shell has to stay where it was built: a copy's
    // maps would still write to the first object's ran list and counters.
    explicit Shell(const FakeState& state) {
        // Takes a label and returns a handler that ignores the command id and appends the label,
        // so ran shows which map answered and in what order.
        auto recorder = [this](const char* who) { return [this, who](unsigned) { ran.push_back(who); }; };
        // Both hooks are only counted. They fire while a command is being updated, not when it is
        // run, so a test can see what an update rule does besides setting enabled and checked.
        MainFrameMenuHooks hooks{[this] { ++scanItemRequests; }, [this] { ++connectionMenuRefreshes; }};
        addApplicationCommands(app, state, recorder("app"));
        addMainFrameCommands(main, state, recorder("main"), hooks);
        addSessionDocumentCommands(sessionDoc, state, recorder("session"));
        addForwardingDocumentCommands(forwardingDoc, state, recorder("forwarding"));
        // This map gets no state, so the pane commands depend only on whether the splitter frame
        // is in the chain.
        addSplitterFrameCommands(splitFrame, recorder("splitter"));
    }

    // Builds the route for one kind of active child window. The array holds pointers to this
    // Shell's own maps and is valid only as long as the Shell is.
    std::array<const CommandMap*, 5> chain(Child child) const {
        RoutingTargets t{&view, nullptr, nullptr, &app, &main};
        switch (child) {
            // Without a child window the view leaves the chain too, so only the application and
            // main frame maps can answer.
            case Child::None: t.view = nullptr; break;
            case Child::Session: t.document = &sessionDoc; t.childFrame = &splitFrame; break;
            case Child::Browser: t.document = &forwardingDoc; t.childFrame = &splitFrame; break;
            // The Event Monitor shares its document map with the browser but sits in the list
            // frame. Commands of the document work here, while pane commands find no handler.
            case Child::EventMonitor: t.document = &forwardingDoc; t.childFrame = &listFrame; break;
            case Child::TestMonitor: t.document = &sessionDoc; t.childFrame = &listFrame; break;
        }
        return routingChain(t);
    }

    // Nothing is ever registered in listFrame and view. They fill their places in the chain but
    // handle nothing, which is why kExpandComponent is expected to be greyed and kExpandAll to
    // return false.
    CommandMap app, main, sessionDoc, forwardingDoc, splitFrame, listFrame, view;
    std::vector<std::string> ran;
    int scanItemRequests = 0;
    int connectionMenuRefreshes = 0;
};

// Rows fill these fields by position, and everything after enabled may be left out. Adding or
// moving a field in the middle shifts the later values of the longer rows, often without a compile
// error, since false also converts to a zero step count. New fields belong at the end, with a
// default that keeps the old rows' meaning.
struct RuleCase {
    const char* what;
    Child child;
    std::size_t connections;
    bool running;
    unsigned id;
    bool enabled;
    bool checked = false;
    bool editorOpen = false;
    std::uint32_t steps = 0;
    bool recent = false;
    bool eventMonitor = false;
    // Stored the other way round from FakeState::wizard, so that an omitted value means the wizard
    // is available.
    bool noWizard = false;
};

// Neighbouring rows mostly differ in one condition, which shows what decides the result. For
// kSubmitTel in a session window, 0 steps gives disabled, 3 steps gives enabled, and 3 steps with
// a running TEL gives disabled again. For kFileOpen with no connection, the answer is enabled
// without a child window and disabled with one, because a different map's rule is reached first.
const RuleCase kRuleCases[] = {
    {"open session, no child: the main frame's rule", Child::None, 0, false, cmd::kFileOpen, true},
    {"open session, no child, TEL running", Child::None, 0, true, cmd::kFileOpen, false},
    {"open session, session window, no connection: the application's rule", Child::Session, 0, false,
     cmd::kFileOpen, false},
    {"open session, session window, a connection", Child::Session, 1, true, cmd::kFileOpen, true},
    {"new session while idle", Child::Session, 0, false, cmd::kFileNew, true},
    {"new session while a TEL runs", Child::Session, 0, true, cmd::kFileNew, false},
    {"recent file with no connection", Child::Session, 0, false, cmd::kRecentFirst + 1, false, false, false, 0, true},
    {"recent file with a connection", Child::Session, 2, false, cmd::kRecentFirst + 1, true, false, false, 0, true},
    {"recent file with an empty list", Child::Session, 2, false, cmd::kRecentFirst, false},
    {"build TEL without the TEL editor", Child::Session, 1, false, cmd::kBuildTel, false},
    {"build TEL with editor and connection", Child::Session, 1, false, cmd::kBuildTel, true, false, true},
    {"build TEL with editor, no connection", Child::Session, 0, false, cmd::kBuildTel, false, false, true},
    {"build TEL while running", Child::Session, 1, true, cmd::kBuildTel, false, false, true},
    {"build TEL without a wizard", Child::Session, 1, false, cmd::kBuildTel, false, false, true, 0, false, false, true},
    {"install without a connection", Child::Browser, 0, false, cmd::kInstall, false},
    {"install with a connection", Child::Browser, 1, false, cmd::kInstall, true},
    {"uninstall while running", Child::EventMonitor, 1, true, cmd::kUninstall, false},
    {"submit an empty TEL", Child::Session, 1, false, cmd::kSubmitTel, false},
    {"submit a TEL with steps", Child::Session, 1, false, cmd::kSubmitTel, true, false, false, 3},
    {"submit from the browser", Child::Browser, 1, false, cmd::kSubmitTel, true, false, false, 3},
    {"submit while a TEL runs", Child::Session, 1, true, cmd::kSubmitTel, false, false, false, 3},
    {"submit from the browser while a TEL runs", Child::Browser, 1, true, cmd::kSubmitTel, false, false, false, 3},
    {"submit with no child window: nobody handles it", Child::None, 1, false, cmd::kSubmitTel, false, false, false, 3},
    {"abort while running", Child::Session, 1, true, cmd::kAbortTel, true},
    {"abort while idle", Child::Browser, 1, false, cmd::kAbortTel, false},
    {"abort from the Event Monitor while running", Child::EventMonitor, 0, true, cmd::kAbortTel, true},
    {"Event Monitor item checked while open", Child::Session, 0, false, cmd::kEventMonitor, true, true, false, 0,
     false, true},
    {"Event Monitor item unchecked", Child::Session, 0, false, cmd::kEventMonitor, true, false},
    {"preferences in a browser without a TEL list view", Child::Browser, 0, false, cmd::kPreferences, false},
    {"preferences in the Event Monitor with the TEL list view open", Child::EventMonitor, 0, false, cmd::kPreferences,
     true, false, true},
    {"preferences in a browser while a TEL runs", Child::Browser, 1, true, cmd::kPreferences, false, false, true},
    {"preferences in a bare Test Monitor: the session document opens them", Child::TestMonitor, 0, false,
     cmd::kPreferences, true},
    {"session notes in the session window", Child::Session, 0, true, cmd::kSessionNotes, true},
    {"session notes in a browser: nobody handles it", Child::Browser, 0, false, cmd::kSessionNotes, false},
    {"next pane in a split window", Child::Session, 0, false, cmd::kNextPane, true},
    {"next pane in a monitor window", Child::TestMonitor, 0, false, cmd::kNextPane, false},
    {"insert command: the main frame's rule while idle", Child::Session, 0, false, cmd::kInsertCmd, true},
    {"insert command while running", Child::Session, 0, true, cmd::kInsertCmd, false},
    {"new connection always stays enabled", Child::Session, 0, true, cmd::kNewConnection, true},
    {"expand component with no browser view", Child::Browser, 1, false, cmd::kExpandComponent, false},
    {"exit while a TEL runs", Child::None, 0, true, cmd::kExit, false},
    {"cascade with no child window", Child::None, 0, false, cmd::kWindowCascade, false},
    {"tile with no child window", Child::None, 0, false, cmd::kWindowTile, false},
    {"cascade with a child window", Child::Session, 0, false, cmd::kWindowCascade, true},
    {"tile with a monitor window", Child::EventMonitor, 0, true, cmd::kWindowTile, true},
    {"an unknown command is greyed", Child::Session, 5, false, 40000, false},
};

TEST(CommandRules, TableOfStatesAndCommands) {
    // State and maps are built anew for each row, so no row depends on the one before it and rows
    // can be reordered freely.
    for (const RuleCase& c : kRuleCases) {
        FakeState state;
        state.connections = c.connections;
        state.running = c.running;
        state.editorOpen = c.editorOpen;
        state.steps = c.steps;
        state.recent = c.recent;
        state.eventMonitor = c.eventMonitor;
        // Derived from the row's child window, so the state and the chain can't disagree about
        // whether one is open.
        state.children = c.child != Child::None;
        state.wizard = !c.noWizard;
        Shell shell(state);
        const auto chain = shell.chain(c.child);
        // Only the update path is exercised here; no handler runs.
        const CommandState s = updateCommand(chain, c.id);
        // A failed expectation doesn't stop the loop. The row's text in the message tells which
        // case broke.
        EXPECT_EQ(s.enabled, c.enabled) << c.what;
        EXPECT_EQ(s.checked, c.checked) << c.what;
    }
}

// Running doesn't consult the update rules. The state has no connection and no TEL editor, for
// which the table expects kPreferences to be greyed in a browser, yet runCommand returns true and
// the forwarding document's handler runs.
TEST(CommandRules, FirstHandlerAlongTheChainRunsTheCommand) {
    FakeState state;
    Shell shell(state);
    EXPECT_TRUE(runCommand(shell.chain(Child::Session), cmd::kFileNew));
    EXPECT_TRUE(runCommand(shell.chain(Child::Browser), cmd::kPreferences));
    // The same command as on the line before, but with the session document in the chain, so a
    // different map takes it.
    EXPECT_TRUE(runCommand(shell.chain(Child::Session), cmd::kPreferences));
    EXPECT_TRUE(runCommand(shell.chain(Child::None), cmd::kEventMonitor));
    EXPECT_TRUE(runCommand(shell.chain(Child::Session), cmd::kPrevPane));
    EXPECT_FALSE(runCommand(shell.chain(Child::Session), cmd::kExpandAll));
    // Five successful calls leave exactly five labels, so each command stopped at its first
    // handler and the refused kExpandAll ran nothing.
    EXPECT_EQ(shell.ran, (std::vector<std::string>{"app", "forwarding", "session", "main", "splitter"}));
}

// The counters add up over the whole test: no connection leaves the scan count at 0, one
// connection raises it to 1, and a running TEL disables the command and keeps it at 1.
TEST(CommandRules, InstallRuleAddsTheScanItemOnlyWhenEnabled) {
    FakeState state;
    Shell shell(state);
    updateCommand(shell.chain(Child::Session), cmd::kInstall);
    EXPECT_EQ(shell.scanItemRequests, 0);
    // Changed after the Shell was built; the rules see it because they read the state at each
    // update.
    state.connections = 1;
    updateCommand(shell.chain(Child::Session), cmd::kUninstall);
    EXPECT_EQ(shell.scanItemRequests, 1);
    state.running = true;
    updateCommand(shell.chain(Child::Session), cmd::kInstall);
    EXPECT_EQ(shell.scanItemRequests, 1);
    // The TEL is still marked as running, which doesn't hold back this refresh. The expected total
    // of 1 also shows that the three updates before it caused none.
    updateCommand(shell.chain(Child::None), cmd::kNewConnection);
    EXPECT_EQ(shell.connectionMenuRefreshes, 1);
}

TEST(CommandRules, RangesAndFirstMatchInAMap) {
    CommandMap map;
    std::vector<unsigned> seen;
    // Both ends of a range belong to it: 110 is handled and 111 is not. The handler receives the
    // actual id, not the start of the range.
    map.onCommand(100, 110, [&](unsigned id) { seen.push_back(id); });
    // Overlaps the range above. The earlier registration wins, so the marker 0 must never appear
    // in seen.
    map.onCommand(105, [&](unsigned) { seen.push_back(0); });
    EXPECT_TRUE(map.run(105));
    EXPECT_TRUE(map.run(110));
    EXPECT_FALSE(map.run(111));
    EXPECT_EQ(seen, (std::vector<unsigned>{105, 110}));
    // A rule that only sets the check mark leaves enabling to the presence of a handler.
    CommandMap rules;
    rules.onUpdate(200, [](CommandUpdate& u) { u.setCheck(true); });
    // A chain may contain null places; the update has to pass over them.
    const std::array<const CommandMap*, 2> noHandler{&rules, nullptr};
    // Holds a pointer to map, so the handler registered for 200 further down is found without
    // building the array again.
    const std::array<const CommandMap*, 2> withHandler{&rules, &map};
    EXPECT_FALSE(updateCommand(noHandler, 200).enabled);
    EXPECT_TRUE(updateCommand(noHandler, 200).checked);
    // An empty handler is enough here, because enabling asks only whether the id is registered.
    // The test updates 200 but never runs it.
    map.onCommand(200, nullptr);
    EXPECT_TRUE(updateCommand(withHandler, 200).enabled);
}

}  // namespace
}  // namespace workbench
