// Start-up, the first session window, the toolbar and menus it shows, the failed engine start,
// and the shut-down.
#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <fstream>

#include "gui_fixture.h"
#include "resources/command_ids.h"
#include "resources/toolbars.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/main_frame.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/shell_support.h"

namespace workbench::test {
namespace {

// A popup as lines: "text=id", "-" for a separator, "text>" then its items indented for a submenu.
void dumpMenu(QMenu* menu, std::vector<std::string>& out, const std::string& indent = "") {
    // Items are read in menu order, so a dump pins position as well as wording and id. A submenu's
    // own action is written without an id.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back(indent + "-");
        } else if (a->menu()) {
            out.push_back(indent + toBytes(a->text()) + ">");
            // Two blanks are added per level, so "All" under "Disconnect S&ystem" comes out as "
            // All=36993" in the session menu.
            dumpMenu(a->menu(), out, indent + "  ");
        } else {
            out.push_back(indent + toBytes(a->text()) + "=" + std::to_string(actionCommandId(a)));
        }
    }
}

// No action is skipped, separators included, so the result can be compared place by place with a
// button set from the resources.
std::vector<unsigned> toolbarEntries(QToolBar* bar) {
    std::vector<unsigned> ids;
    for (QAction* a : bar->actions()) ids.push_back(actionCommandId(a));
    return ids;
}

TEST_F(WorkbenchWindows, StartUpShowsTheMainWindowWithAnEmptySession) {
    start();
    CMainFrame* main = app_->mainFrame();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Velt Workbench"));
    EXPECT_EQ(engine_.startups, 1);
    EXPECT_EQ(engine_.optionWord, 1);  // the new session's option word

    const auto windows = main->mdiArea()->subWindowList();
    // front() on an empty list is undefined, so the count has to be asserted before the window is
    // taken.
    ASSERT_EQ(windows.size(), 1);
    auto* session = dynamic_cast<CTestFrame*>(windows.front());
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->leftPane() && session->rightPane());
    EXPECT_EQ(session->leftPane()->kind(), ViewKind::TelList);
    EXPECT_EQ(session->rightPane()->kind(), ViewKind::TelDetail);
    EXPECT_EQ(session->activeView(), session->leftPane());
    EXPECT_EQ(app_->sessionTemplate()->documents().size(), 1u);
    EXPECT_TRUE(app_->IsTelEditorOpen());

    // The session window asked for button set 3 and its menu is shown.
    EXPECT_EQ(main->currentToolbarId(), 3u);
    // The expected ids come from the resource table, so this checks that the bar was built from
    // set 3 in its order, not which buttons set 3 holds.
    const auto set3 = resources::toolbarButtons(3);
    EXPECT_EQ(toolbarEntries(main->toolBar()), std::vector<unsigned>(set3.begin(), set3.end()));
    EXPECT_EQ(main->messageLine()->text(), QStringLiteral("For Help, press F1"));
    EXPECT_EQ(main->currentMenuId(), 3u);

    std::vector<std::string> titles;
    for (QMenu* m : main->currentMenu()) titles.push_back(toBytes(m->title()));
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Database", "&Tests", "&Options", "&Window", "&Help"}));
    std::vector<std::string> file, database, help;
    // Places 0, 1 and 5 are File, Database and Help in the title list compared just above; a popup
    // added in front shifts all three.
    dumpMenu(main->currentMenu()[0], file);
    dumpMenu(main->currentMenu()[1], database);
    dumpMenu(main->currentMenu()[5], help);
    // The shortcut is part of the action's text, after the tab, so a changed key breaks this
    // comparison as much as a changed caption does.
    EXPECT_EQ(file, (std::vector<std::string>{
                        "&New Session\tCtrl+N=57600", "&Open Previous Session...\tCtrl+O=57601",
                        "&Close Current Session=57602", "&Save Current Session\tCtrl+S=57603",
                        "Save Current Session &As...=57604", "-", "Recent File=57616", "-", "E&xit=57665"}));
    EXPECT_EQ(database, (std::vector<std::string>{
                            "&Service Provider Database=32786", "&VELT Internal Database=32787", "-",
                            "&New Connection=36864", "&Load Connection List...=32829",
                            "S&ave Connection List...=32831", "Disconnect S&ystem>", "  All=36993", "-",
                            "&Install...=32784", "&Uninstall...=32785"}));
    EXPECT_EQ(help, (std::vector<std::string>{"&Help Topics=57667", "&Glossary=32824",
                                              "DMTF &Contact Info...=32825", "&Using Help=57668", "-",
                                              "&About VELT...=57664"}));

    // No connection: Open Previous Session and the recent files are greyed in the session window.
    EXPECT_FALSE(main->commandState(cmd::kFileOpen).enabled);
    EXPECT_FALSE(main->commandState(cmd::kRecentFirst).enabled);
    EXPECT_TRUE(main->commandState(cmd::kFileNew).enabled);
    // The states above were asked for directly. This call carries them to the popup's actions, so
    // it has to come before the check on action 1, Open Previous Session.
    main->updateMenuItems(main->currentMenu()[0]);
    EXPECT_FALSE(main->currentMenu()[0]->actions()[1]->isEnabled());

    // Without a profile: default connection list in the data folder, no data directory.
    EXPECT_EQ(RestoreConnections, 0u);
    EXPECT_EQ(ConnectionListPath, (dir_ / "data" / "velt2" / "DEFAULT.CON").string());
    EXPECT_EQ(DataFileDirectory, "");

    // A fixed size gives a picture of the same extent on each run, and pump() lets the resize be
    // handled before the grab. The test checks the grab alone; the result of save() is not looked
    // at.
    main->resize(900, 600);
    pump();
    const QImage shot = main->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(QStringLiteral(VELT_ARTEFACT_DIR "/velt2-main-window.png"));
}

TEST_F(WorkbenchWindows, DialogsAreGreyWithBlackTextAndOtherWindowsAreNot) {
    start();
    const QColor grey(192, 192, 192);
    // Any dialog of the program, the system's own among them, and what it holds.
    QDialog plain(app_->mainFrame());
    auto* label = new QLabel(QStringLiteral("Label"), &plain);
    QFileDialog files(app_->mainFrame());
    // Without this option Qt may hand the work to the platform's dialog, and the palette and
    // pixels read below would not be those of the dialog on the screen.
    files.setOption(QFileDialog::DontUseNativeDialog);
    // The cast is needed because a braced list in a range-for must have one element type, and
    // QDialog* and QFileDialog* differ.
    for (QDialog* d : {&plain, static_cast<QDialog*>(&files)}) {
        d->resize(200, 120);
        d->show();
        pump();
        EXPECT_EQ(d->palette().color(QPalette::Window), grey) << d->metaObject()->className();
        EXPECT_EQ(d->palette().color(QPalette::WindowText), QColor(Qt::black)) << d->metaObject()->className();
        // A palette can be right while a style sheet or style paints something else, so a painted
        // pixel is read too, one step in from the corner.
        EXPECT_EQ(d->grab().toImage().pixelColor(1, 1), grey) << d->metaObject()->className();
        d->hide();
    }
    // No palette is set on the label here, so its black text shows that the dialog's colours reach
    // the widgets inside it.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_NE(app_->mainFrame()->palette().color(QPalette::Window), grey);
    auto* session = app_->mainFrame()->mdiArea()->subWindowList().front();
    EXPECT_NE(session->palette().color(QPalette::Window), grey);
}

// The dialogs are grey; a greyed text on them must still show (the style's own disabled text is
// as light as that grey).
TEST_F(WorkbenchWindows, GreyedTextsShowOnTheGreyDialogs) {
    start();
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("Max Count"), &dialog);
    label->setEnabled(false);
    label->adjustSize();
    // The label stays at the top left corner, since there is no layout and nothing moves it. The 8
    // spare pixels to the right and below are bare dialog, which makes the bottom right pixel a
    // sample of the background.
    dialog.resize(label->size() + QSize(8, 8));
    const QImage shot = dialog.grab().toImage();
    // Starts at white, the top of qGray()'s range, so the scan can only lower it. The background
    // alone would bring it to 192; anything below that comes from the text.
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    }
    EXPECT_EQ(qGray(shot.pixel(shot.width() - 1, shot.height() - 1)), 192) << "the dialog's grey";
    // The limit asks for a clear distance from the background: a darkest pixel of 149, 43 levels
    // under 192, passes, and 150 fails.
    EXPECT_LT(darkest, 150) << "the greyed text is lost in the grey";
}

TEST_F(WorkbenchWindows, StartUpRunsInItsOrder) {
    {
        // An ofstream creates a file but not its folders, so the folder has to exist before the
        // profile is opened for writing.
        std::filesystem::create_directories(std::filesystem::path(profilePath_).parent_path());
        // The stream lives in its own block so that it is flushed and closed before the program
        // reads the profile.
        std::ofstream out(profilePath_);
        out << "[Settings]\nAutoConnList=/lab/list.con\n";
    }
    std::vector<std::string> steps;
    // makeApp() leaves InitInstance() to the test, which gives room to set the hooks first. After
    // start() the steps recorded here would already have passed.
    makeApp();
    // An ASSERT inside a lambda leaves the lambda and not the test. If the main frame were
    // missing, "engine" would not be recorded and the comparison of the steps would fail as well.
    engine_.onStartup = [&] {
        // Templates and the main frame exist; the window is not shown yet; no session is open.
        ASSERT_TRUE(mainFrame());
        EXPECT_FALSE(mainFrame()->isVisible());
        EXPECT_TRUE(app_->sessionTemplate() && app_->eventMonitorTemplate());
        EXPECT_TRUE(app_->sessionTemplate()->documents().empty());
        steps.push_back("engine");
    };
    app_->restoreConnectionList = [&](const std::string&) {
        EXPECT_TRUE(mainFrame()->isVisible());
        EXPECT_TRUE(app_->sessionTemplate()->documents().empty());
        steps.push_back("connections");
    };
    ASSERT_TRUE(app_->InitInstance());
    // The session has no hook, so it is noted after InitInstance() returns. That it comes last
    // follows from the empty document list checked inside both hooks.
    steps.push_back(app_->sessionTemplate()->documents().size() == 1 ? "session" : "no session");
    EXPECT_EQ(steps, (std::vector<std::string>{"engine", "connections", "session"}));
    EXPECT_NE(hintlibHelpFile().find(".HLP"), std::string::npos);
}

TEST_F(WorkbenchWindows, EngineStartFailureShowsItsBoxAndEnds) {
    {
        std::filesystem::create_directories(std::filesystem::path(profilePath_).parent_path());
        std::ofstream out(profilePath_);
        out << "[Settings]\nAutoConnList=/keep/lab.con\nDataFileLocation=/keep/data\n";
    }
    // The whole file is kept as text, so a rewrite that changes just the order or layout of the
    // entries would be noticed too.
    const std::string before = readProfileFile();
    engine_.startOk = false;
    engine_.startStatus = 0x60000020;
    profile_ = std::make_unique<IniProfile>(profilePath_);
    // runWorkbench() covers the start and the end in one call, so the failure shows in what is
    // left behind: result 1, one box, one beep and no main frame.
    EXPECT_EQ(runWorkbench(*profile_, engine_), 1);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Error in the DTE engine");
    EXPECT_EQ(boxes_.shown[0].text,
              "Unrecoverable error during VELT startup.  You probably do not have a Service Provider available.");
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::None);
    EXPECT_EQ(boxes_.shown[0].buttons, BoxButtons::Ok);
    EXPECT_EQ(boxes_.beeps, 1);
    // An engine that did not start must not be stopped, so the failure path has to leave without
    // the shut-down that a normal exit makes.
    EXPECT_EQ(engine_.shutdowns, 0);
    EXPECT_EQ(readProfileFile(), before);  // the tester's entries are not rewritten
    EXPECT_EQ(mainFrame(), nullptr);
}

TEST_F(WorkbenchWindows, CloseIsIgnoredWhileARunIsReportedThenShutsDownOnce) {
    start();
    CMainFrame* main = app_->mainFrame();
    engine_.running = 1;
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->closingFlag());
    EXPECT_EQ(engine_.shutdowns, 0);
    EXPECT_TRUE(boxes_.shown.empty());  // ignored without a message

    engine_.running = 0;
    // A connection is added first so that the empty list checked after the close proves a
    // disconnect; without it the list would have been empty anyway.
    app_->connections().add({"lab1", 36865, nullptr});
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(main->closingFlag());
    EXPECT_EQ(engine_.shutdowns, 1);
    EXPECT_TRUE(app_->connections().empty());  // the session close disconnected everything
    EXPECT_TRUE(app_->sessionTemplate()->documents().empty());
    // The main window's close has already stopped the engine, so the exit step must not do it
    // again: the count stays at 1.
    EXPECT_EQ(app_->ExitInstance(), 0);
    EXPECT_EQ(engine_.shutdowns, 1);
    // Nothing to restore next time: both entries are gone from the profile.
    IniProfile written(profilePath_);
    EXPECT_FALSE(written.getString("Settings", "AutoConnList"));
    EXPECT_FALSE(written.getString("Settings", "DataFileLocation"));
}

TEST_F(WorkbenchWindows, ClosingAModifiedSessionCanBeCancelled) {
    start();
    CMainFrame* main = app_->mainFrame();
    CDocument* session = app_->sessionTemplate()->documents().front();
    session->setModified(true);
    // The answer has to be in place before close() is called, because the box is shown and
    // answered while that call runs.
    boxes_.answers = {BoxAnswer::Cancel};
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(main->closingFlag());
    ASSERT_EQ(boxes_.shown.size(), 1u);
    // A new session is "Untitled": template 3's document name is empty.
    EXPECT_EQ(boxes_.shown[0].text, "Save changes to Untitled?");
    EXPECT_EQ(boxes_.shown[0].buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(engine_.shutdowns, 0);

    // The refused close left the document modified, so the prompt comes again. No drops the
    // changes and lets the close go through to the engine.
    boxes_.answers = {BoxAnswer::No};
    EXPECT_TRUE(main->close());
    EXPECT_EQ(engine_.shutdowns, 1);
}

TEST_F(WorkbenchWindows, ExitWithoutASessionStillStopsTheEngineAndKeepsTheSettings) {
    {
        std::filesystem::create_directories(std::filesystem::path(profilePath_).parent_path());
        std::ofstream out(profilePath_);
        out << "[Settings]\nAutoConnList=/lab/list.con\nDataFileLocation=/lab/data\n";
    }
    std::string restored;
    // Any value other than the expected 0 serves here: if the hook is not called, the 9 remains
    // and the check fails.
    std::uint32_t alignmentAtRestore = 9;
    makeApp();
    app_->restoreConnectionList = [&](const std::string& path) {
        restored = path;
        alignmentAtRestore = SessionSettings.DisableAutoAlignment;
    };
    // Set to 1 before the start so that the 0 seen by the hook must have been written during
    // InitInstance().
    SessionSettings.DisableAutoAlignment = 1;
    ASSERT_TRUE(app_->InitInstance());
    pump();
    EXPECT_EQ(restored, "/lab/list.con");
    EXPECT_EQ(alignmentAtRestore, 0u);  // restored databases take their ids from the SP
    EXPECT_EQ(RestoreConnections, 1u);
    EXPECT_EQ(ConnectionListPath, "/lab/list.con");
    EXPECT_EQ(DataFileDirectory, "/lab/data");

    // The tester closes the session window, then the main window.
    SessionSettings.ConfirmSessionClosure = 0;
    QMdiSubWindow* session = app_->mainFrame()->mdiArea()->subWindowList().front();
    EXPECT_TRUE(session->close());
    pump();
    EXPECT_EQ(app_->mainFrame()->currentToolbarId(), 2u);
    EXPECT_EQ(app_->mainFrame()->currentMenuId(), 2u);
    EXPECT_TRUE(app_->mainFrame()->close());
    // With no session open, the main window's close leaves the engine running and ExitInstance()
    // stops it. With a session open the close itself does so; in both cases the count must end at
    // 1.
    EXPECT_EQ(engine_.shutdowns, 0);
    app_->ExitInstance();
    EXPECT_EQ(engine_.shutdowns, 1);
    IniProfile written(profilePath_);
    EXPECT_EQ(written.getString("Settings", "AutoConnList", ""), "/lab/list.con");
    EXPECT_EQ(written.getString("Settings", "DataFileLocation", ""), "/lab/data");
}

TEST_F(WorkbenchWindows, AnEmptyAutoConnListMeansNoRestore) {
    {
        std::filesystem::create_directories(std::filesystem::path(profilePath_).parent_path());
        std::ofstream out(profilePath_);
        // The key is present but has no value. It has to count as no list at all: the restore hook
        // stays silent and the path falls back to the default list.
        out << "[Settings]\nAutoConnList=\n[Recent File List]\nFile1=/s/old.SSN\n";
    }
    bool restored = false;
    makeApp();
    app_->restoreConnectionList = [&](const std::string&) { restored = true; };
    ASSERT_TRUE(app_->InitInstance());
    pump();
    EXPECT_FALSE(restored);
    EXPECT_EQ(RestoreConnections, 0u);
    EXPECT_NE(ConnectionListPath.find("DEFAULT.CON"), std::string::npos);

    // The recent entry fills the File menu; greyed while no connection exists.
    CMainFrame* main = app_->mainFrame();
    QMenu* file = main->currentMenu()[0];
    main->updateMenuItems(file);
    // Place 6 follows New, Open, Close, Save, Save As and a separator. It holds the "Recent File"
    // placeholder until an update puts the entry from the profile there.
    QAction* recent = file->actions()[6];
    EXPECT_EQ(recent->text(), QStringLiteral("&1 /s/old.SSN"));
    EXPECT_FALSE(recent->isEnabled());
    app_->connections().add({"lab1", 36865, nullptr});
    // The enabled state is worked out during an update, so the popup is updated again after the
    // connection was added and before the action is read.
    main->updateMenuItems(file);
    EXPECT_TRUE(recent->isEnabled());
}

}  // namespace
}  // namespace workbench::test
