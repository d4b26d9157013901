// Child windows: toolbar sets on activation, the monitors, the browser with its combo and system
// menu, the session window's close confirmation, menus changed at run time, forwarded commands,
// and engine notifications reaching the windows.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <thread>

#include "gui_fixture.h"
#include "resources/command_ids.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/main_frame.h"
#include "workbench/shell_dialogs.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_support.h"
#include "workbench/submit_dialogs.h"
#include "workbench/tel_session_ui.h"
#include <QPushButton>

namespace workbench::test {
namespace {

// Searches the menu shown at the time of the call. After a change of the active window another
// menu may be shown, so look the popup up again instead of keeping the pointer.
QMenu* databasePopup(CMainFrame* main) { return FindSubMenuByText(main->currentMenu(), QStringLiteral("&Database")); }

// Lists one level: a submenu gives its own caption and is not entered. A separator appears as an
// empty text with id 0, as the expected lists further down show.
std::vector<std::pair<std::string, unsigned>> items(QMenu* menu) {
    std::vector<std::pair<std::string, unsigned>> out;
    for (QAction* a : menu->actions()) out.emplace_back(toBytes(a->text()), actionCommandId(a));
    return out;
}

CChildFrame* activeFrame(CMainFrame* main) { return main->activeChildFrame(); }

TEST_F(WorkbenchWindows, ToolbarSetFollowsTheActiveChildWindow) {
    start();
    CMainFrame* main = app_->mainFrame();
    // Kept so that the test can come back to the session window after two other windows have been
    // opened over it.
    CChildFrame* session = activeFrame(main);

    main->routeCommand(cmd::kEventMonitor);
    // Window activation is followed through events, so the toolbar and menu are read after pump()
    // has let them run.
    pump();
    EXPECT_EQ(main->currentToolbarId(), 5u);
    EXPECT_EQ(main->currentMenuId(), 6u);
    ASSERT_TRUE(main->eventMonitorView());
    EXPECT_TRUE(main->commandState(cmd::kEventMonitor).checked);
    EXPECT_FALSE(main->commandState(cmd::kTestMonitor).checked);
    // A second Event Monitor command activates the same window.
    main->routeCommand(cmd::kEventMonitor);
    pump();
    // Two windows are the session and one monitor; a second monitor would make three.
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);

    main->routeCommand(cmd::kSpDatabase);
    pump();
    EXPECT_EQ(main->currentToolbarId(), 4u);
    EXPECT_EQ(main->currentMenuId(), 4u);
    QComboBox* combo = main->connectionCombo();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->objectName(), QStringLiteral("1000"));
    EXPECT_EQ(combo->width(), 150);
    // With no connection the combo holds just "New". Each entry carries a command id as its data,
    // and the choice is sent on under that id.
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("New"));
    EXPECT_EQ(combo->itemData(0).toUInt(), cmd::kNewConnection);
    EXPECT_EQ(main->toolBar()->actions().size(), 23);
    main->routeCommand(cmd::kWindowCascade);
    pump();
    main->grab().toImage().save(QStringLiteral(VELT_ARTEFACT_DIR "/velt2-browser-window.png"));

    main->activateChildFrame(session);
    pump();
    EXPECT_EQ(main->currentToolbarId(), 3u);
    // Leaving set 4 takes the combo away with its bar, so a pointer from connectionCombo() must
    // not be used after a change to another set.
    EXPECT_EQ(main->connectionCombo(), nullptr);
    EXPECT_EQ(main->currentMenuId(), 3u);

    // An unknown set is remembered and changes nothing; the previous id then reloads its set.
    EXPECT_EQ(main->OnUpdateToolbar(7), 0);
    EXPECT_EQ(main->currentToolbarId(), 7u);
    // Set 3 is still on the bar here. It has 23 actions, as many as set 4, so the count proves
    // that the bar was left alone but does not tell these two sets apart.
    EXPECT_EQ(main->toolBar()->actions().size(), 23);
    // The result is 0 for the unknown set 7 and for the known set 2 alike, so it says nothing
    // about whether a set was loaded; the number of actions does.
    EXPECT_EQ(main->OnUpdateToolbar(2), 0);
    EXPECT_EQ(main->toolBar()->actions().size(), 7);
}

TEST_F(WorkbenchWindows, BrowserComboAndConnectionMenus) {
    start();
    CMainFrame* main = app_->mainFrame();
    // Both connections exist before the browser opens, so they are there when its toolbar and
    // menus are first filled.
    app_->connections().add({"alpha", 36865, nullptr});
    app_->connections().add({"Beta", 36866, nullptr});
    main->routeCommand(cmd::kInternalDatabase);
    pump();
    auto* browser = dynamic_cast<CBrowserFrame*>(activeFrame(main));
    ASSERT_TRUE(browser);
    QComboBox* combo = main->connectionCombo();
    ASSERT_TRUE(combo);
    // The entries are alpha, Beta and then "New", which comes last in the combo although it comes
    // first in the menus.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->itemData(1).toUInt(), 36866u);
    // Names are matched without regard to case, so "BETA" finds "Beta". A name that is not in the
    // list leaves the selection where it was.
    main->SelectConnectionInCombo("BETA");
    EXPECT_EQ(combo->currentIndex(), 1);
    main->SelectConnectionInCombo("nobody");
    EXPECT_EQ(combo->currentIndex(), 1);
    // With -1 the call answers 36866, the id of Beta, which is the entry selected just before.
    EXPECT_EQ(main->FillConnectionCombo(-1), 36866u);

    // Activation refreshed the browser menu's connection submenus.
    QMenu* database = databasePopup(main);
    ASSERT_TRUE(database);
    QMenu* connections = FindSubMenuByText(database, QStringLiteral("C&onnections"));
    QMenu* disconnect = FindSubMenuByText(database, QStringLiteral("Disconnect S&ystem"));
    ASSERT_TRUE(connections && disconnect);
    using Items = std::vector<std::pair<std::string, unsigned>>;
    EXPECT_EQ(items(connections), (Items{{"New...", 36864}, {"alpha", 36865}, {"Beta", 36866}}));
    // The disconnect ids run beside the connect ids at a distance of 129: 36864 gives 36993 for
    // "All", 36865 gives 36994 and 36866 gives 36995.
    EXPECT_EQ(items(disconnect), (Items{{"All", 36993}, {"alpha", 36994}, {"Beta", 36995}}));

    // The system menu has the "C&onnections" popup, refilled before it opens.
    ASSERT_TRUE(browser->connectionsPopup());
    EXPECT_EQ(browser->connectionsPopup()->title(), QStringLiteral("C&onnections"));
    // Added after the window was activated, so gamma can appear in the popup only if the refill
    // reads the connections afresh and replaces the old items.
    app_->connections().add({"gamma", 36867, nullptr});
    browser->refillSystemMenu();
    EXPECT_EQ(items(browser->connectionsPopup()),
              (Items{{"&New...", 36864}, {"alpha", 36865}, {"Beta", 36866}, {"gamma", 36867}}));

    // The install rule adds "Scan A &Component" to the Database popup once.
    EXPECT_TRUE(main->commandState(cmd::kInstall).enabled);
    EXPECT_TRUE(main->commandState(cmd::kUninstall).enabled);
    // Asking for a command's state runs its rule, and this rule changes the menu. A rule that
    // added the item at each query would fill the popup, so the items are counted instead of just
    // looking for one.
    int scans = 0;
    for (QAction* a : database->actions()) scans += actionCommandId(a) == cmd::kScanComponent;
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(database->actions().back()->text(), QStringLiteral("Scan A &Component"));

    // Install switches auto-alignment on before its dialog.
    bool installOpened = false;
    // The hook takes the place of the install dialog, so the command runs to its end without a
    // modal window waiting for input.
    main->installCommand = [&] { installOpened = true; };
    main->routeCommand(cmd::kInstall);
    EXPECT_TRUE(installOpened);
    EXPECT_EQ(engine_.autoAlignment, 1);
}

TEST_F(WorkbenchWindows, SessionWindowCloseAsksAndIsRefusedWhileRunning) {
    start();
    CMainFrame* main = app_->mainFrame();
    CChildFrame* session = activeFrame(main);

    engine_.running = 1;
    // The running test is checked before the question is asked: the close is refused and no box
    // appears.
    EXPECT_FALSE(session->close());
    EXPECT_TRUE(boxes_.shown.empty());
    engine_.running = 0;

    boxes_.answers = {BoxAnswer::No};
    EXPECT_FALSE(session->close());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Confirm Session Closure");
    EXPECT_EQ(boxes_.shown[0].text,
              "Closing this window will terminate the current test session.\nAre you certain you want to do this?");
    EXPECT_EQ(boxes_.shown[0].buttons, BoxButtons::YesNo);
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::None);

    // Yes, then Cancel in the save prompt: the window stays, with button set 2.
    app_->sessionTemplate()->documents().front()->setModified(true);
    // The answers are used in the order of the boxes: Yes goes to the closure question and Cancel
    // to the save prompt that follows it.
    boxes_.answers = {BoxAnswer::Yes, BoxAnswer::Cancel};
    EXPECT_FALSE(session->close());
    pump();
    EXPECT_EQ(main->currentToolbarId(), 2u);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);

    // The document is still modified after the cancelled round, so both questions come again and
    // both need an answer.
    boxes_.answers = {BoxAnswer::Yes, BoxAnswer::No};
    EXPECT_TRUE(session->close());
    pump();
    EXPECT_TRUE(app_->sessionTemplate()->documents().empty());
    EXPECT_EQ(main->currentMenuId(), 2u);
    EXPECT_EQ(engine_.shutdowns, 0);  // a session close before exit leaves the engine running
}

TEST_F(WorkbenchWindows, TestMonitorShowsTheSessionAndClosesWithIt) {
    start();
    CMainFrame* main = app_->mainFrame();
    // Remembered before the monitor opens, so that the check below shows the monitor attached to
    // the open session and not to a new document.
    CDocument* session = app_->sessionTemplate()->documents().front();
    main->routeCommand(cmd::kTestMonitor);
    pump();
    ASSERT_TRUE(main->testMonitorView());
    EXPECT_EQ(main->testMonitorView()->document(), session);
    EXPECT_EQ(main->currentToolbarId(), 5u);
    // The two monitors share button set 5 but have menus of their own: 5 for the Test Monitor, 6
    // for the Event Monitor.
    EXPECT_EQ(main->currentMenuId(), 5u);
    EXPECT_TRUE(main->commandState(cmd::kTestMonitor).checked);

    // Closing the session window leaves the document open in the Test Monitor, without a prompt.
    SessionSettings.ConfirmSessionClosure = 0;
    // A modified document would bring up the save prompt if it were closing. That no box appears
    // shows that it lives on as long as the monitor still views it.
    session->setModified(true);
    // The Test Monitor is the active window now, so the session window has to be found by its
    // class among all the child windows.
    CChildFrame* sessionFrame = nullptr;
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList()) {
        if (auto* f = dynamic_cast<CTestFrame*>(w)) sessionFrame = f;
    }
    ASSERT_TRUE(sessionFrame);
    EXPECT_TRUE(sessionFrame->close());
    pump();
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(app_->sessionTemplate()->documents().size(), 1u);

    // The Test Monitor's close ends the session and forgets the view.
    main->testMonitorView()->frame()->close();
    pump();
    EXPECT_EQ(main->testMonitorView(), nullptr);
    EXPECT_TRUE(app_->sessionTemplate()->documents().empty());
}

TEST_F(WorkbenchWindows, BareSessionForATestMonitorWithNoSession) {
    start();
    CMainFrame* main = app_->mainFrame();
    SessionSettings.ConfirmSessionClosure = 0;
    activeFrame(main)->close();
    pump();
    // This is the starting point of the test, so it is asserted: with a document left over, the
    // monitor would attach to that one and the check for a new session would prove nothing.
    ASSERT_TRUE(app_->sessionTemplate()->documents().empty());
    main->routeCommand(cmd::kTestMonitor);
    pump();
    ASSERT_EQ(app_->sessionTemplate()->documents().size(), 1u);
    // The monitor needs a document to show, so a session is created for it, but without a session
    // window: the document exists while no TEL editor is open.
    EXPECT_FALSE(app_->IsTelEditorOpen());
    main->testMonitorView()->frame()->close();
    pump();
    EXPECT_TRUE(app_->sessionTemplate()->documents().empty());
    // The monitor was the one window of that bare session, so its close takes the document along
    // and leaves the main window empty.
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

TEST_F(WorkbenchWindows, BrowserCommandsGoOnToTheSessionsTelListView) {
    start();
    CMainFrame* main = app_->mainFrame();
    main->routeCommand(cmd::kSpDatabase);
    pump();
    // The answer is queued first because a modal dialog keeps control until it is closed. Without
    // it pump() would not come back.
    modals_.then([](QDialog* d) { d->reject(); });
    main->routeCommand(cmd::kPreferences);
    EXPECT_TRUE(modals_.seen().empty());  // posted to the TEL list view, handled in turn
    pump();
    // The session document opened its Preferences dialog.
    EXPECT_EQ(modals_.seen(), (std::vector<std::string>{"108"}));

    // With no session open nothing is posted.
    SessionSettings.ConfirmSessionClosure = 0;
    // subWindowList() returns a list by value, so closing windows inside the loop does not disturb
    // the walk over it.
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList()) {
        if (dynamic_cast<CTestFrame*>(w)) w->close();
    }
    pump();
    main->routeCommand(cmd::kPreferences);
    pump();
    // seen() keeps the dialogs from before, so a count that is still 1 means that the second
    // command opened none.
    EXPECT_EQ(modals_.seen().size(), 1u);
}

// A browser stand-in that records the database changes handed to it.
class RecordingBrowser final : public CView, public BrowserUpdateReceiver {
public:
    RecordingBrowser() : CView(ViewKind::Browser) {}
    // Each method writes its own number, 1 to 4, as the kind, so a record tells which method was
    // called. The component calls have no group and store 0 there.
    void OnComponentAdded(std::uint32_t c, bool internal, std::uint32_t comp) override { seen.push_back({c, internal, 1, comp, 0}); }
    void OnComponentRemoved(std::uint32_t c, bool internal, std::uint32_t comp) override { seen.push_back({c, internal, 2, comp, 0}); }
    void OnGroupAdded(std::uint32_t c, bool internal, std::uint32_t comp, std::uint32_t g) override { seen.push_back({c, internal, 3, comp, g}); }
    void OnGroupDeleted(std::uint32_t c, bool internal, std::uint32_t comp, std::uint32_t g) override { seen.push_back({c, internal, 4, comp, g}); }
    // The records are built from braced lists, so the order of these fields must match the order
    // in the four methods above. Those may use the type before this line because member bodies are
    // compiled as if they stood after the class.
    struct Seen {
        std::uint32_t connection;
        bool internal;
        int kind;
        std::uint32_t component, group;
    };
    std::vector<Seen> seen;
};

TEST_F(WorkbenchWindows, EngineNotificationsReachTheBrowsersOnTheWindowThread) {
    start();
    CMainFrame* main = app_->mainFrame();
    // The frame is given the addresses of these two local objects, so both are unregistered before
    // the test ends and they go out of scope.
    RecordingBrowser a, b;
    main->RegisterBrowserView(&a);
    main->RegisterBrowserView(&b);
    // Channel 5 has been subscribed since the engine started; the first browser adds channel 2.
    EXPECT_EQ(engine_.subscriptions, (std::vector<std::uint32_t>{5, 2}));
    ASSERT_TRUE(engine_.sink);
    // The sink and its message number are copied to locals before the thread starts, so the thread
    // does not read the engine object itself.
    ChannelSink* sink = engine_.sink;
    const unsigned message = engine_.sinkMessage;
    std::thread poster([&] {
        // The methods of the receiver cover kinds 1 to 4, so 9 has no counterpart and is dropped.
        // Of the five messages posted, the empty one included, three reach each browser.
        for (std::uint16_t kind : {1, 3, 9, 2}) {
            ChannelPayload p;
            p.browserUpdate = std::make_unique<BrowserUpdate>();
            p.browserUpdate->connectionId = 77;
            // Just the record of kind 3 is marked internal and has a group, 7, so the checks on
            // the second entry cannot be met by one of the others.
            p.browserUpdate->database = kind == 3 ? 1 : 0;
            p.browserUpdate->kind = kind;
            // The component id is tied to the kind, so 42 belongs to the record of kind 2 and
            // shows that the fields of different messages were not mixed.
            p.browserUpdate->componentId = 40u + kind;
            p.browserUpdate->groupId = kind == 3 ? 7 : 0;
            // The payload owns its record through a unique_ptr and is moved into the call, so a
            // new one is made for each round.
            EXPECT_TRUE(sink->post(message, std::move(p)));
        }
        ChannelPayload none;
        EXPECT_TRUE(sink->post(message, std::move(none)));  // a message without a record is ignored
    });
    // After the join all the posts have been made, so the empty list below means that delivery
    // waits for the window thread's events and not that the poster was slow.
    poster.join();
    EXPECT_TRUE(a.seen.empty());  // nothing runs on the engine's thread
    pump();
    ASSERT_EQ(a.seen.size(), 3u);
    EXPECT_EQ(b.seen.size(), 3u);
    // The kinds arrive as 1, 3, 2, in the order in which they were posted.
    EXPECT_EQ(a.seen[0].kind, 1);
    EXPECT_EQ(a.seen[0].connection, 77u);
    EXPECT_EQ(a.seen[1].kind, 3);
    EXPECT_TRUE(a.seen[1].internal);
    EXPECT_EQ(a.seen[1].group, 7u);
    EXPECT_EQ(a.seen[2].kind, 2);
    EXPECT_EQ(a.seen[2].component, 42u);

    main->UnregisterBrowserView(&a);
    // Browser b is still registered, so the channel must stay subscribed. Removing a second time
    // must not count either, or b would lose its notifications.
    EXPECT_TRUE(engine_.unsubscriptions.empty());
    main->UnregisterBrowserView(&a);  // not registered: nothing changes
    main->UnregisterBrowserView(&b);
    // The last browser to leave ends the subscription to channel 2. Channel 5 does not belong to
    // the browsers and is not given up here.
    EXPECT_EQ(engine_.unsubscriptions, (std::vector<std::uint32_t>{2}));
}

TEST_F(WorkbenchWindows, AboutBoxLines) {
    start();
    CAboutDlg about(app_->mainFrame());
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About VELT"));
    EXPECT_EQ(about.lineText(1172), QStringLiteral("Velt Workbench for DMI 2.x"));
    EXPECT_EQ(about.lineText(1171), QStringLiteral("VELT Version 2.0.0.21"));
    // The blank at the end belongs to the text, and the comparison is exact.
    EXPECT_EQ(about.lineText(1170), QStringLiteral("DMI Test Engine Version 2.0.0.21 "));
}

TEST_F(WorkbenchWindows, NextPaneSwitchesBetweenTheSessionPanes) {
    start();
    CMainFrame* main = app_->mainFrame();
    auto* session = dynamic_cast<CTestFrame*>(activeFrame(main));
    ASSERT_TRUE(session);
    main->routeCommand(cmd::kNextPane);
    EXPECT_EQ(session->activeView(), session->rightPane());
    main->routeCommand(cmd::kPrevPane);
    EXPECT_EQ(session->activeView(), session->leftPane());
    // The results are two and three whole fifths of the width: 7 / 5 gives 1, hence 2 and 3 with 2
    // pixels left over, and 1000 / 5 gives 200, hence 400 and 600.
    EXPECT_EQ(splitPaneWidths(7), std::make_pair(2, 3));
    EXPECT_EQ(splitPaneWidths(1000), std::make_pair(400, 600));
}

}  // namespace
}  // namespace workbench::test

namespace workbench::test {
namespace {

TEST_F(WorkbenchWindows, NewSessionAsksToCloseTheCurrentOne) {
    start();
    CMainFrame* main = app_->mainFrame();
    CDocument* first = app_->sessionTemplate()->documents().front();
    // Marked as modified so that replacing the session has something to ask about; the two answers
    // below depend on that prompt.
    first->setModified(true);
    boxes_.answers = {BoxAnswer::Cancel};
    main->routeCommand(cmd::kFileNew);
    pump();
    ASSERT_EQ(app_->sessionTemplate()->documents().size(), 1u);
    // The count alone would also be 1 after a replacement, so the document itself is compared to
    // show that Cancel kept the old session.
    EXPECT_EQ(app_->sessionTemplate()->documents().front(), first);

    boxes_.answers = {BoxAnswer::No};
    main->routeCommand(cmd::kFileNew);
    pump();
    ASSERT_EQ(app_->sessionTemplate()->documents().size(), 1u);
    EXPECT_NE(app_->sessionTemplate()->documents().front(), first);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(main->currentToolbarId(), 3u);
    // Replacing a session closes the old one, but the engine keeps running for the new one.
    EXPECT_EQ(engine_.shutdowns, 0);
}

TEST_F(WorkbenchWindows, TwoBrowsersKeepTheirComboAndTheAbortRuleTellsTheDialogs) {
    start();
    CMainFrame* main = app_->mainFrame();
    main->routeCommand(cmd::kSpDatabase);
    pump();
    CChildFrame* first = main->activeChildFrame();
    QComboBox* combo = main->connectionCombo();
    ASSERT_TRUE(combo);
    main->routeCommand(cmd::kInternalDatabase);
    pump();
    EXPECT_NE(main->activeChildFrame(), first);
    main->activateChildFrame(first);
    pump();
    EXPECT_EQ(main->connectionCombo(), combo);  // set 4 stays: the combo is not rebuilt

    // The abort rule hands the run state to the progress dialog's Cancel Test.
    ShowTestProgress();
    ASSERT_TRUE(progressDialog());
    // The flag is a global that the rule reads. Setting it does not reach the dialog; the state
    // query below does that, so it must come before the check of the button.
    TestRunning = 1;
    EXPECT_TRUE(main->commandState(cmd::kAbortTel).enabled);
    EXPECT_TRUE(progressDialog()->cancelTestButton()->isEnabled());
    TestRunning = 0;
    EXPECT_FALSE(main->commandState(cmd::kAbortTel).enabled);
    EXPECT_FALSE(progressDialog()->cancelTestButton()->isEnabled());
    CloseTestDialogs();
    EXPECT_EQ(progressDialog(), nullptr);
}

}  // namespace
}  // namespace workbench::test

namespace workbench::test {
namespace {

// A browser view that handles the connection choices itself, as the database browser does.
class ChoosingBrowser final : public CView {
public:
    // One handler takes the whole range of ids and is given the id that was chosen, so "New"
    // (36864) and alpha (36865) are recorded alike and can still be told apart.
    explicit ChoosingBrowser(QWidget* parent) : CView(ViewKind::Browser, parent) {
        commands_.onCommand(cmd::kNewConnection, cmd::kConnectionLast, [](unsigned id) { chosen.push_back(id); });
    }
    // Static because the view is created by the factory, out of the test's hands. It outlives the
    // views and even the test, which is why the test clears it before use.
    static inline std::vector<unsigned> chosen;
};

TEST_F(WorkbenchWindows, ConnectionChoicesOfTheSystemMenuAndTheComboReachTheBrowserView) {
    ChoosingBrowser::chosen.clear();
    // The factory has to be in place before the browser window is opened, since that is when the
    // view is made. The dynamic_cast below confirms that it was used.
    setViewFactory(ViewKind::Browser, [](QWidget* parent) { return new ChoosingBrowser(parent); });
    start();
    CMainFrame* main = app_->mainFrame();
    app_->connections().add({"alpha", 36865, nullptr});
    main->routeCommand(cmd::kSpDatabase);
    pump();
    auto* browser = dynamic_cast<CBrowserFrame*>(main->activeChildFrame());
    ASSERT_TRUE(browser);
    ASSERT_TRUE(dynamic_cast<ChoosingBrowser*>(browser->activeView()));

    browser->refillSystemMenu();
    const QList<QAction*> choices = browser->connectionsPopup()->actions();
    ASSERT_EQ(choices.size(), 2);
    // In the popup "New" comes first, so place 1 is alpha.
    choices[1]->trigger();
    EXPECT_TRUE(ChoosingBrowser::chosen.empty());  // posted back to the frame first
    pump();
    EXPECT_EQ(ChoosingBrowser::chosen, (std::vector<unsigned>{36865}));

    QComboBox* combo = main->connectionCombo();
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->count(), 2);
    // Qt sends activated() for a choice made by the user and not for an index set in code, so the
    // test emits it. Place 1 is "New" here, after alpha, the other way round from the popup.
    emit combo->activated(1);  // "New"
    pump();
    EXPECT_EQ(ChoosingBrowser::chosen, (std::vector<unsigned>{36865, 36864}));
}

TEST_F(WorkbenchWindows, MenusWithoutAChildWindowAndHelpByContext) {
    start();
    CMainFrame* main = app_->mainFrame();
    EXPECT_NE(hintlibHelpFile().find(".HLP"), std::string::npos);
    SessionSettings.ConfirmSessionClosure = 0;
    main->activeChildFrame()->close();
    pump();
    ASSERT_EQ(main->currentMenuId(), 2u);
    // The whole menu goes into one flat list, each title with id 0 ahead of its items, so a single
    // comparison covers the popups, their order and their contents.
    std::vector<std::pair<std::string, unsigned>> all;
    for (QMenu* m : main->currentMenu()) {
        all.emplace_back(toBytes(m->title()), 0);
        for (auto& item : items(m)) all.push_back(item);
    }
    using Items = std::vector<std::pair<std::string, unsigned>>;
    // Without a child window there are three popups; Database, Tests and Options belong to the
    // menu of the session window.
    EXPECT_EQ(all, (Items{{"&File", 0},
                          {"&New Session\tCtrl+N", 57600},
                          {"&Open Previous Session...\tCtrl+O", 57601},
                          {"", 0},
                          {"Recent File", 57616},
                          {"", 0},
                          {"E&xit", 57665},
                          {"&Window", 0},
                          {"&Cascade", 57650},
                          {"&Tile", 57651},
                          {"", 0},
                          {"&Event Monitor", 32820},
                          {"&Help", 0},
                          {"&Help Topics", 57667},
                          {"&Glossary", 32824},
                          {"DMTF &Contact Info...", 32825},
                          {"&Using Help", 57668},
                          {"", 0},
                          {"&About VELT...", 57664}}));
    // No child window: the main frame's rule decides Open Previous Session.
    EXPECT_TRUE(main->commandState(cmd::kFileOpen).enabled);
    // The buttons carry their prompts: the status-line text and the tool tip.
    ASSERT_EQ(main->currentToolbarId(), 2u);
    // Place 3 holds this button in set 2, which is why the set is asserted first and the button's
    // id is checked before its texts.
    QAction* events = main->toolBar()->actions()[3];
    EXPECT_EQ(actionCommandId(events), cmd::kEventMonitor);
    EXPECT_EQ(events->statusTip(), QStringLiteral("Open a window to report DMI events as they occur."));
    EXPECT_EQ(events->toolTip(), QStringLiteral("Event Monitor"));

    main->routeCommand(cmd::kGlossary);
    EXPECT_TRUE(HelpWindow::instance().isVisible());
    EXPECT_EQ(HelpWindow::instance().currentContext(), 500u);
    main->routeCommand(cmd::kDmtfContact);
    // Both commands use the one shared help window: the second changes its context from 500 to 501
    // and opens no other.
    EXPECT_EQ(HelpWindow::instance().currentContext(), 501u);
    // The help window is shared by the whole process, so it is hidden here and does not stay open
    // into the next test.
    HelpWindow::hideIfOpen();
}

}  // namespace
}  // namespace workbench::test


namespace workbench::test {
namespace {

TEST_F(WorkbenchWindows, AcceleratorsRouteTheirCommandsWhenEnabled) {
    start();
    CMainFrame* main = app_->mainFrame();
    // Qt gives shortcuts to the active window, and a test run may have nothing that activates one,
    // so it is done by hand before the first key.
    QApplication::setActiveWindow(main);
    auto* session = dynamic_cast<CTestFrame*>(main->activeChildFrame());
    ASSERT_TRUE(session);
    QTest::keyClick(main, Qt::Key_F6);
    EXPECT_EQ(session->activeView(), session->rightPane());
    QTest::keyClick(main, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(session->activeView(), session->leftPane());

    // Ctrl+O is greyed without a connection: nothing happens (no file dialog).
    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(app_->sessionTemplate()->documents().size(), 1u);

    // Ctrl+N asks the current session first; Cancel keeps it.
    CDocument* first = app_->sessionTemplate()->documents().front();
    first->setModified(true);
    boxes_.answers = {BoxAnswer::Cancel};
    QTest::keyClick(main, Qt::Key_N, Qt::ControlModifier);
    pump();
    // One box in the whole test: it comes from Ctrl+N, and the greyed Ctrl+O before it showed
    // none.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(app_->sessionTemplate()->documents().front(), first);
}

}  // namespace
}  // namespace workbench::test
