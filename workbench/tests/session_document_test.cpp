// The session document through its menu commands and dialogs: notes, preferences, Save As,
// reopening from the recent list, files that cannot be read, the older layout and an unknown
// revision, saving where there is no session, and the directory dialog.
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dialog_driver.h"
#include "gui_fixture.h"
#include "resources/command_ids.h"
#include "workbench/child_frames.h"
#include "workbench/documents.h"
#include "workbench/main_frame.h"
#include "workbench/session_dialogs.h"
#include "workbench/session_file.h"
#include "workbench/shell_globals.h"
#include "workbench/submit_dialogs.h"

namespace workbench::test {
namespace {

// Drives the workbench window through its menu commands, then checks the session document, the
// global settings, the recorded message boxes and the files on disk. A command that opens a dialog
// does not return until the dialog is closed, so a test queues a handler with modals_.then before
// it routes the command. Handlers are taken in the order queued, one for each dialog, including a
// dialog opened from within another. The list boxes_.shown grows over a whole test, so its
// expected sizes are running totals. The byte helpers build and read session files without the
// workbench's own reader and writer.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. Binary mode keeps the bytes exactly as given, which the session
// words and string counts depend on.
void writeBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first open session, or null when there is none. The application keeps ownership, and File
// New or Open puts another document in its place, so the tests call this again after such a
// command instead of using the earlier pointer.
CVeltDoc* session(CVeltApp& app) {
    const auto& docs = app.sessionTemplate()->documents();
    return docs.empty() ? nullptr : dynamic_cast<CVeltDoc*>(docs.front());
}

// The words of a session file in the older layout (no revision word) or this one.
std::vector<std::uint8_t> sessionFile(std::initializer_list<std::uint16_t> words, const std::string& log,
                                      const std::string& notes) {
    // Each word goes out low byte first, so 0xC001 becomes 01 C0. Both strings get a single count
    // byte, which holds for lengths up to 254; a count byte of 0xFF would announce a longer length
    // form.
    std::vector<std::uint8_t> out;
    for (std::uint16_t w : words) {
        out.push_back(static_cast<std::uint8_t>(w & 0xFF));
        out.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    out.push_back(static_cast<std::uint8_t>(log.size()));
    out.insert(out.end(), log.begin(), log.end());
    out.push_back(static_cast<std::uint8_t>(notes.size()));
    out.insert(out.end(), notes.begin(), notes.end());
    return out;
}

// One session is followed through its life: preferences, notes, Save As, a new session in its
// place and the reopening. The steps build on each other, since the values set in the dialogs are
// the ones looked for in the saved bytes and again after reopening.
TEST_F(WorkbenchWindows, NotesPreferencesSaveAsAndReopenFromTheRecentList) {
    start();
    CMainFrame* main = app_->mainFrame();
    CVeltDoc* doc = session(*app_);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->title(), "Untitled");
    EXPECT_EQ(main->activeChildFrame()->windowTitle(), QStringLiteral("TEL Manager : Untitled"));

    // Preferences: 0 and 65536 are refused, 65535 is taken; the logging switch greys its four
    // options, which keep their values; Browse keeps the other changes.
    const std::string dataDir = (dir_ / "data files").string();
    std::filesystem::create_directories(dataDir);
    bool browsed = false;
    modals_.then([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Preferences"));
        // Ticked before test logging is switched off, so that the later checks can tell a greyed
        // box that kept its tick from one that was cleared.
        tick(d, 1126, true);   // log to file
        tick(d, 1123, false);  // test logging off: the four options grey and keep their values
        for (unsigned id : {1125u, 1126u, 1129u, 1124u}) EXPECT_FALSE(control<QCheckBox>(d, id)->isEnabled()) << id;
        EXPECT_TRUE(ticked(d, 1126));
        tick(d, 1130, true);
        // Each refused entry shows one box and leaves the dialog open. The first two are numbers
        // outside the range and the third is no number at all, which gives the two different texts
        // checked below.
        for (const char* bad : {"0", "65536", "x"}) {
            type(d, 1127, QString::fromLatin1(bad));
            press(d, 1132);
            EXPECT_TRUE(d->isVisible()) << bad;
        }
        type(d, 1127, QStringLiteral("65535"));
        type(d, 1128, QStringLiteral("7"));
        // Opens the directory dialog on top of this one. The handler queued second answers it, and
        // the press returns only when that dialog has closed, so the lines after it see the chosen
        // directory.
        press(d, 1135);
        // Back from Browse: the directory is shown and the check boxes kept their changes.
        browsed = true;
        EXPECT_EQ(control<QLineEdit>(d, 1134)->text().toStdString(), dataDir);
        EXPECT_FALSE(ticked(d, 1123));
        EXPECT_TRUE(ticked(d, 1130));
        press(d, 1132);
    });
    // Queued before the command is routed although it serves the inner dialog: once routeCommand
    // has opened Preferences, this function does not go on until both dialogs are closed.
    modals_.then([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("130"));
        type(d, 1003, QString::fromStdString(dataDir));
        press(d, 1);
    });
    main->routeCommand(cmd::kPreferences);
    EXPECT_TRUE(browsed);
    // Three boxes for the three bad entries; 65535 and 7 were accepted without one.
    ASSERT_EQ(boxes_.shown.size(), 3u);
    EXPECT_EQ(boxes_.shown[0].text, "Please enter an integer between 1 and 65535.");
    EXPECT_EQ(boxes_.shown[1].text, "Please enter an integer between 1 and 65535.");
    EXPECT_EQ(boxes_.shown[2].text, "Please enter a positive integer.");
    EXPECT_EQ(SessionSettings.DefaultIterationCount, 65535);
    EXPECT_EQ(SessionSettings.DefaultMaxSimultaneous, 7);
    EXPECT_EQ(SessionSettings.EnableTestLogging, 0u);
    // Still 1 although test logging is off: the main switch greys the option but does not clear
    // its stored value.
    EXPECT_EQ(SessionSettings.LogResultsToFile, 1u);
    EXPECT_EQ(RestoreConnections, 1u);
    EXPECT_EQ(DataFileDirectory, dataDir);
    EXPECT_FALSE(doc->isModified());  // Preferences never mark the session modified

    // Session Notes: OK without a change leaves the session unmodified; a change marks it.
    modals_.then([](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Session Notes"));
        press(d, 1);
    });
    main->routeCommand(cmd::kSessionNotes);
    EXPECT_FALSE(doc->isModified());
    modals_.then([](QDialog* d) {
        // The editor separates lines with a bare line feed, while the document holds CR LF, as the
        // check of notes() below shows.
        control<QPlainTextEdit>(d, 1174)->setPlainText(QStringLiteral("first line\nsecond line"));
        press(d, 1);
    });
    main->routeCommand(cmd::kSessionNotes);
    EXPECT_TRUE(doc->isModified());
    EXPECT_EQ(doc->notes(), "first line\r\nsecond line");

    // Save As: the name without an extension gains .SSN; the file starts with the revision word.
    const std::filesystem::path saved = dir_ / "RUN1.SSN";
    modals_.then([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Save As"));
        chooseFile(d, (dir_ / "RUN1").string());
    });
    main->routeCommand(cmd::kFileSaveAs);
    ASSERT_TRUE(std::filesystem::exists(saved));
    const std::vector<std::uint8_t> bytes = fileBytes(saved);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0xC0);
    // The first setting word follows the two bytes of the revision word. It is the iteration count
    // typed in Preferences, which shows that the global settings are written with the session.
    EXPECT_EQ(bytes[2], 0xFF);  // 65535 iterations
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_FALSE(doc->isModified());
    EXPECT_EQ(doc->title(), "RUN1.SSN");
    EXPECT_EQ(doc->pathName(), saved.string());
    // The TEL path follows the new session name: the extension .SSN is replaced by .TEL in the
    // same folder.
    EXPECT_EQ(doc->telPath(), (dir_ / "RUN1.TEL").string());
    EXPECT_EQ(main->activeChildFrame()->windowTitle(), QStringLiteral("TEL Manager : RUN1.SSN"));
    // Saving under a new name is enough to enter the recent list; the file has not been opened
    // yet.
    ASSERT_EQ(app_->recentFiles().entries().size(), 1u);
    EXPECT_EQ(app_->recentFiles().entries()[0], saved.string());

    // A new session has the new-session settings; the saved one comes back from the recent list.
    main->routeCommand(cmd::kFileNew);
    pump();
    ASSERT_TRUE(session(*app_));
    // The settings are global and not part of the document object, so File New has to reset them.
    // Without this check the 65535 found after reopening could simply be left over from before.
    EXPECT_EQ(SessionSettings.DefaultIterationCount, 1);
    EXPECT_EQ(session(*app_)->notes(), "");
    app_->connections().add({"lab1", 36865, nullptr});  // the recent entries need a connection
    EXPECT_TRUE(main->commandState(cmd::kRecentFirst).enabled);
    main->routeCommand(cmd::kRecentFirst);
    pump();
    // Fetched anew, because the document that doc pointed to was replaced by File New.
    doc = session(*app_);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pathName(), saved.string());
    EXPECT_EQ(doc->notes(), "first line\r\nsecond line");
    EXPECT_EQ(SessionSettings.DefaultIterationCount, 65535);
    EXPECT_EQ(SessionSettings.LogResultsToFile, 1u);
    EXPECT_EQ(main->activeChildFrame()->windowTitle(), QStringLiteral("TEL Manager : RUN1.SSN"));
}

TEST_F(WorkbenchWindows, FilesThatWereNotReadNeverEnterTheRecentList) {
    const std::filesystem::path truncated = dir_ / "short.SSN";
    // The revision word 0xC000 and one setting word of value 1, then the end: twelve setting words
    // and both strings are missing.
    writeBytes(truncated, {0x00, 0xC0, 0x01, 0x00});
    start();
    CMainFrame* main = app_->mainFrame();
    app_->connections().add({"lab1", 36865, nullptr});
    modals_.then([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Open"));
        chooseFile(d, truncated.string());
    });
    main->routeCommand(cmd::kFileOpen);
    pump();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Velt Workbench");
    EXPECT_EQ(boxes_.shown[0].text, "An attempt was made to access " + truncated.string() + " past its end.");
    // The failed Open leaves no session at all, not even the untitled one that was there at the
    // start.
    EXPECT_TRUE(app_->sessionTemplate()->documents().empty());
    EXPECT_TRUE(app_->recentFiles().entries().empty());

    // A recent entry whose file is gone is refused and leaves the list.
    app_->recentFiles().add((dir_ / "gone.SSN").string());
    main->routeCommand(cmd::kFileNew);
    pump();
    main->routeCommand(cmd::kRecentFirst);
    pump();
    // The second box of this test; the first came from the truncated file.
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_NE(boxes_.shown[1].text.find("Failed to open document."), std::string::npos);
    EXPECT_TRUE(app_->recentFiles().entries().empty());
}

TEST_F(WorkbenchWindows, UnknownRevisionAndTheOlderLayoutOpen) {
    // Revision 1 with the engine option word 0, DecimalDisplay 0 and ReservedSessionWord 7.
    const std::filesystem::path revised = dir_ / "REV1.SSN";
    // After the revision word come 13 setting words: 3 iterations, 2 simultaneous, DecimalDisplay
    // 0, four words of 1, the engine option word 0, auto alignment word 0, reserved word 7, and
    // the three logging words 1, 0, 1.
    writeBytes(revised, sessionFile({0xC001, 3, 2, 0, 1, 1, 1, 1, 0, 0, 7, 1, 0, 1}, "run.log", "n"));
    const std::filesystem::path older = dir_ / "OLD.SSN";
    // No revision word here: the file starts with the iteration count 5, and a first word below
    // 0x4000 is what marks the older layout. Thirteen words, an empty log path and the notes
    // follow in the same order as in the newer layout.
    writeBytes(older, sessionFile({5, 2, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1}, "", "old notes"));
    start();
    CMainFrame* main = app_->mainFrame();
    app_->connections().add({"lab1", 36865, nullptr});
    // Cleared so that the 1 expected after opening can only have been set by the open.
    engine_.optionWord = 0;

    modals_.then([&](QDialog* d) { chooseFile(d, revised.string()); });
    main->routeCommand(cmd::kFileOpen);
    pump();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Session File Error");
    EXPECT_EQ(boxes_.shown[0].text, "An unknown revision has been detected in the session file!");
    EXPECT_EQ(boxes_.shown[0].buttons, BoxButtons::Ok);
    CVeltDoc* doc = session(*app_);
    ASSERT_TRUE(doc);  // the session opens with the values read
    // The document does not keep the unknown revision: it reports 0xC000, the word written for
    // revision 0, though the file held 0xC001.
    EXPECT_EQ(doc->revision(), 0xC000);
    EXPECT_EQ(SessionSettings.DefaultIterationCount, 3);
    // These three differ from the file, which held 0, 7 and 0. Opening a session forces them to 1,
    // 0 and 1, while the iteration count and the log path are taken as read.
    EXPECT_EQ(SessionSettings.DecimalDisplay, 1u);
    EXPECT_EQ(SessionSettings.ReservedSessionWord, 0u);
    EXPECT_EQ(SessionSettings.EngineOptionWord, 1u);
    EXPECT_EQ(engine_.optionWord, 1);
    EXPECT_EQ(doc->logPath(), "run.log");

    modals_.then([&](QDialog* d) { chooseFile(d, older.string()); });
    main->routeCommand(cmd::kFileOpen);
    pump();
    EXPECT_EQ(boxes_.shown.size(), 1u);  // no message for the older layout
    doc = session(*app_);
    ASSERT_TRUE(doc);
    EXPECT_EQ(SessionSettings.DefaultIterationCount, 5);
    EXPECT_EQ(SessionSettings.DefaultMaxSimultaneous, 2);
    EXPECT_EQ(doc->notes(), "old notes");
    const std::size_t before = fileBytes(older).size();
    // Qt delivers a window's shortcuts only while that window is active, so the key press below
    // depends on this call.
    QApplication::setActiveWindow(main);
    QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);  // saved in this layout: two bytes longer
    pump();
    const std::vector<std::uint8_t> after = fileBytes(older);
    // The strings are unchanged and only the revision word is added. Here 26 bytes of words, 1 for
    // the empty log path and 10 for the notes make 37, which becomes 39.
    EXPECT_EQ(after.size(), before + 2);
    EXPECT_EQ(after[1], 0xC0);
}

// Checks two windows that have no session behind them, first the Event Monitor and then a Test
// Monitor. In both the menu items must be greyed, and the shortcut must do nothing either, since a
// key press does not go through the menu.
TEST_F(WorkbenchWindows, SaveWhereThereIsNoSessionDoesNothing) {
    start();
    CMainFrame* main = app_->mainFrame();
    QApplication::setActiveWindow(main);
    main->routeCommand(cmd::kEventMonitor);
    pump();
    ASSERT_EQ(main->currentMenuId(), 6u);
    EXPECT_FALSE(main->commandState(cmd::kFileSave).enabled);
    EXPECT_FALSE(main->commandState(cmd::kFileSaveAs).enabled);
    QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);  // no dialog opens, nothing is written
    pump();
    EXPECT_TRUE(modals_.seen().empty());

    // A Test Monitor without a session shows a bare document: nothing to save there either.
    SessionSettings.ConfirmSessionClosure = 0;
    // subWindowList returns its list by value, so closing windows inside the loop does not disturb
    // the iteration.
    for (QMdiSubWindow* w : main->mdiArea()->subWindowList()) {
        if (dynamic_cast<CTestFrame*>(w)) w->close();
    }
    pump();
    main->routeCommand(cmd::kTestMonitor);
    pump();
    ASSERT_TRUE(main->testMonitorView());
    // The save commands depend on the active child window, so the Test Monitor is brought to the
    // front before they are checked.
    main->activateChildFrame(main->testMonitorView()->frame());
    pump();
    EXPECT_FALSE(main->commandState(cmd::kFileSave).enabled);
    QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
    pump();
    EXPECT_TRUE(modals_.seen().empty());
    int files = 0;  // nothing was written
    // The bool adds 1 for each regular file, at any depth; folders do not count.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 0);
}

// A session named RUN.TEL would derive RUN.TEL as the path of its TEL file too, so one file would
// overwrite the other. The name is refused before anything is written, and the session stays
// without a path.
TEST_F(WorkbenchWindows, ASessionCannotBeSavedUnderTheNameOfItsTel) {
    start();
    CMainFrame* main = app_->mainFrame();
    modals_.then([&](QDialog* d) { chooseFile(d, (dir_ / "RUN.TEL").string()); });
    main->routeCommand(cmd::kFileSaveAs);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].text.find("cannot take the name of its TEL file"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "RUN.TEL"));
    EXPECT_EQ(session(*app_)->pathName(), "");
}

TEST_F(WorkbenchWindows, CascadeAndTileAreGreyedWithoutAChildWindow) {
    start();
    CMainFrame* main = app_->mainFrame();
    EXPECT_TRUE(main->commandState(cmd::kWindowCascade).enabled);
    EXPECT_TRUE(main->commandState(cmd::kWindowTile).enabled);
    SessionSettings.ConfirmSessionClosure = 0;
    main->activeChildFrame()->close();
    pump();
    // Closing the only child window switches the main frame to another menu, whose second entry is
    // examined below.
    ASSERT_EQ(main->currentMenuId(), 2u);
    QMenu* window = main->currentMenu()[1];
    // Called directly, because the test never opens the menu and the enabled state of its actions
    // has to be current before it is read.
    main->updateMenuItems(window);
    for (QAction* a : window->actions()) {
        const unsigned id = actionCommandId(a);
        if (id == cmd::kWindowCascade || id == cmd::kWindowTile) {
            EXPECT_FALSE(a->isEnabled()) << id;
        }
        // The counterpart: this command needs no child window, which shows that the menu is not
        // greyed as a whole.
        if (id == cmd::kEventMonitor) {
            EXPECT_TRUE(a->isEnabled());
        }
    }
}

TEST_F(WorkbenchWindows, PreferencesCancelChangesNothingEvenAfterBrowse) {
    start();
    const SessionSettingWords before = SessionSettings;
    modals_.then([](QDialog* d) {
        tick(d, 1121, false);
        type(d, 1127, QStringLiteral("9"));
        // Browse is accepted and Preferences is then cancelled. The chosen directory must live in
        // the dialog until its OK; if Browse stored it at once, DataFileDirectory would be /tmp at
        // the end.
        press(d, 1135);
        press(d, 1133);
    });
    modals_.then([](QDialog* d) {
        type(d, 1003, QStringLiteral("/tmp"));
        press(d, 1);
    });
    app_->mainFrame()->routeCommand(cmd::kPreferences);
    EXPECT_EQ(SessionSettings.ConfirmSessionClosure, before.ConfirmSessionClosure);
    EXPECT_EQ(SessionSettings.DefaultIterationCount, before.DefaultIterationCount);
    EXPECT_EQ(DataFileDirectory, "");
}

// Each of the two counts is checked when OK is pressed. The two bad iteration counts and the one
// bad simultaneous count give the three boxes expected at the end, all with the same text.
TEST_F(WorkbenchWindows, SubmitDialogChecksItsCounts) {
    start();
    CSubmitTelDlg dialog(app_->mainFrame());
    dialog.setValues({3, 2, true});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Submit A Test Execution List"));
    modals_.then([](QDialog* d) {
        EXPECT_EQ(control<QLineEdit>(d, 1100)->text(), QStringLiteral("3"));
        EXPECT_TRUE(ticked(d, 1102));
        for (const char* bad : {"0", "65536"}) {
            type(d, 1100, QString::fromLatin1(bad));
            press(d, 1103);
            EXPECT_TRUE(d->isVisible()) << bad;
        }
        // The iteration count is now valid at its upper limit, so the next refusal can only come
        // from the 0 in the other field.
        type(d, 1100, QStringLiteral("65535"));
        type(d, 1101, QStringLiteral("0"));
        press(d, 1103);
        EXPECT_TRUE(d->isVisible());
        type(d, 1101, QStringLiteral("50"));
        tick(d, 1102, false);
        press(d, 1103);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.values().iterationCount, 65535u);
    EXPECT_EQ(dialog.values().maxSimultaneous, 50u);
    EXPECT_FALSE(dialog.values().disableResultLogging);
    ASSERT_EQ(boxes_.shown.size(), 3u);
    for (const ShownBox& b : boxes_.shown) EXPECT_EQ(b.text, "Please enter an integer between 1 and 65535.");
}

TEST_F(WorkbenchWindows, DirectoryDialogWalksToTheCurrentFolderWithoutChangingIt) {
    const std::filesystem::path root = dir_ / "tree";
    std::filesystem::create_directories(root / "a.b" / "deep");
    std::filesystem::create_directories(root / "empty");
    std::filesystem::create_directories(root / ".hidden");
    // The current folder belongs to the whole process, so it is kept here and restored at the end;
    // later tests would otherwise run inside this test's tree.
    const std::filesystem::path keep = std::filesystem::current_path();
    // Set before the dialog is built, which takes the current folder as its starting selection.
    std::filesystem::current_path(root / "a.b");
    start();
    {
        CSelectDirDlg dialog(app_->mainFrame());
        const QString current = QString::fromStdString((root / "a.b").string());
        EXPECT_EQ(dialog.pathEdit()->text(), current);
        // An item exists only for a folder the tree has already listed, so finding this one shows
        // that the dialog opened each level down to it.
        ASSERT_TRUE(dialog.itemOf(current));
        EXPECT_EQ(dialog.tree()->currentItem(), dialog.itemOf(current));
        QTreeWidgetItem* treeItem = dialog.itemOf(QString::fromStdString(root.string()));
        ASSERT_TRUE(treeItem);
        std::vector<std::string> listed;
        for (int i = 0; i < treeItem->childCount(); ++i) listed.push_back(treeItem->child(i)->text(0).toStdString());
        // The order matters as well: the item at index 1 is used below as the folder without
        // subfolders.
        EXPECT_EQ(listed, (std::vector<std::string>{"a.b", "empty"}));  // no folder starting with '.'

        // A folder without subfolders loses its expand button when opened.
        QTreeWidgetItem* empty = treeItem->child(1);
        empty->setExpanded(true);
        EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
        dialog.tree()->setCurrentItem(empty);
        EXPECT_EQ(dialog.pathEdit()->text().toStdString(), (root / "empty").string());
        modals_.then([](QDialog* d) { press(d, 1); });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        // The choice is handed back through path() alone. The check after this block shows that
        // accepting the dialog did not move the process to the chosen folder.
        EXPECT_EQ(dialog.path(), (root / "empty").string());
    }
    EXPECT_EQ(std::filesystem::current_path(), root / "a.b");
    std::filesystem::current_path(keep);
}

// Does not call start(), since runWorkbench itself is under test. The fake engine refuses to
// start, the call returns 1, and no profile file may be left behind.
TEST_F(WorkbenchWindows, AFailedStartUpWritesNoProfile) {
    engine_.startOk = false;
    profile_ = std::make_unique<IniProfile>(profilePath_);
    EXPECT_EQ(runWorkbench(*profile_, engine_), 1);
    EXPECT_FALSE(std::filesystem::exists(profilePath_));
}

}  // namespace
}  // namespace workbench::test
