// Connections offscreen against a real Service Provider: the connection dialog's rules, a
// refused connect, Save and Load Connection List byte for byte (and a list file that cannot be
// made), disconnecting all and one system with the renumbering and the browsers it closes,
// damaged lists, and the limit of 127 systems.
#include <QComboBox>
#include <QMenu>
#include <fstream>

#include "resources/command_ids.h"
#include "menu_driver.h"
#include "system_fixture.h"
#include "workbench/connections.h"
#include "workbench/doc_view.h"
#include "workbench/main_frame.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"

namespace workbench::test {
namespace {

// A browser stand-in bound to an engine connection, as the database browser is.
class BoundBrowser final : public CView {
public:
    explicit BoundBrowser(QWidget* parent) : CView(ViewKind::Browser, parent) {}
    void* engineConnection() const override { return connection; }
    void* connection = nullptr;
};

using Items = std::vector<std::pair<std::string, unsigned>>;

// Flattens a menu into (text, command id) pairs in menu order, so that one comparison checks
// captions, ids, order and the absence of further items. The menu must not be null.
Items menuItems(QMenu* menu) {
    Items out;
    for (QAction* a : menu->actions()) out.emplace_back(toBytes(a->text()), actionCommandId(a));
    return out;
}

class ConnectionWindows : public SystemWindows {
protected:
    // The folder lies below dir_, so it goes away with the test's other files. A folder that
    // already exists is no error.
    std::string folder(const std::string& name) {
        const std::filesystem::path p = dir_ / name;
        std::filesystem::create_directories(p);
        return p.string();
    }
    // Pumps after the command, so that messages the windows posted to each other are handled
    // before the test looks at the result.
    void route(unsigned id) {
        app_->mainFrame()->routeCommand(id);
        pump();
    }
};

TEST_F(ConnectionWindows, TheDialogConnectsAndARefusedConnectMakesNoEntry) {
    startLinked();
    // Cancel makes nothing.
    answerConnectDialog("", "", "", true);
    route(cmd::kNewConnection);
    EXPECT_TRUE(app_->connections().empty());
    EXPECT_EQ(offered_.rpcTypes, (std::vector<std::string>{"local", "dce", "onc"}));
    EXPECT_EQ(offered_.transports, (std::vector<std::string>{"ncalrpc"}));
    // OK follows the name field: disabled while it is empty, enabled once it holds a name, and
    // disabled again when the name is erased.
    EXPECT_FALSE(offered_.okEnabledAtFirst);
    EXPECT_TRUE(offered_.okEnabledWithName);
    EXPECT_FALSE(offered_.okEnabledAfterErase);
    EXPECT_FALSE(offered_.otherMethodsEnabled);
    EXPECT_FALSE(offered_.directory1Enabled);

    // The first system gets command id 36865 and later ones count up from there; 0 stands for no
    // connection.
    EXPECT_EQ(connectThroughTheDialog("alpha"), 36865u);
    const ConnectionEntry& entry = app_->connections().entries().front();
    EXPECT_EQ(engine().connectionTarget(entry.engineConnection), "alpha");
    EXPECT_EQ(entry.creationMethod, 0);
    EXPECT_TRUE(boxes_.shown.empty());  // an empty folder builds nothing and says nothing

    // A system that does not answer: one box, no entry.
    answerConnectDialog("127.0.0.1:1", "onc", "");
    route(cmd::kNewConnection);
    // The one entry is alpha from above, so the refused system has neither been added nor replaced
    // it.
    EXPECT_EQ(app_->connections().count(), 1u);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Establishing Connection");
    EXPECT_EQ(boxes_.shown[0].text, "Connection Failed");
    EXPECT_EQ(boxes_.shown[0].icon, BoxIcon::Exclamation);
}

TEST_F(ConnectionWindows, SaveDisconnectAllAndLoadRebuildTheList) {
    startLinked();
    const std::string a = folder("mifs-a"), b = folder("mifs-b");
    // Ids follow the order of connecting, so alpha gets 36865 and beta 36866. The load below has
    // to give the same numbers again.
    ASSERT_EQ(connectThroughTheDialog("alpha", a), 36865u);
    ASSERT_EQ(connectThroughTheDialog("beta", b), 36866u);

    const std::string list = (dir_ / "Lab.CON").string();
    // The answer is set up before the command, because the file dialog runs its own event loop
    // inside routeCommand and nothing after that call runs until it closes.
    answerFileDialog(list);
    route(cmd::kSaveConnectionList);
    EXPECT_EQ(ConnectionListPath, list);
    // A count line, then five lines for each system: name, RPC type, transport, creation method
    // and data directory, each ended by CR LF. Two systems make 11 lines.
    const std::string expected = "Count=2\r\nalpha\r\nlocal\r\nncalrpc\r\n0\r\n" + a + "\r\nbeta\r\nlocal\r\nncalrpc\r\n0\r\n" +
                                 b + "\r\n";
    EXPECT_EQ(readFile(list), expected);

    // The list is emptied first, so that the two entries counted after the load can only come from
    // the file.
    route(cmd::kDisconnectAll);
    EXPECT_TRUE(app_->connections().empty());

    answerFileDialog(list);
    route(cmd::kLoadConnectionList);
    ASSERT_EQ(app_->connections().count(), 2u);
    const ConnectionEntry& second = app_->connections().entries()[1];
    EXPECT_EQ(engine().connectionTarget(second.engineConnection), "beta");
    // The id comes from the place in the list, not from a running counter: the second entry is
    // 36866 again although two systems had ids before it.
    EXPECT_EQ(second.commandId, 36866u);
    EXPECT_EQ(second.dataDirectory, b);
    EXPECT_TRUE(boxes_.shown.empty());

    // Saving again gives the same bytes.
    std::filesystem::remove(list);
    // The file was removed just above, so the bytes compared below must come from this second
    // save.
    answerFileDialog(list);
    route(cmd::kSaveConnectionList);
    EXPECT_EQ(readFile(list), expected);
}

TEST_F(ConnectionWindows, AListThatCannotBeCreatedIsRefusedWithTheReason) {
    startLinked();
    ASSERT_EQ(connectThroughTheDialog("alpha"), 36865u);
    // A copy, because the command under test could change the global itself.
    const std::string before = ConnectionListPath;
    // The folder chosen goes away before the list is written.
    const std::filesystem::path gone = dir_ / "gone";
    std::filesystem::create_directories(gone);
    const std::string list = (gone / "Lab.CON").string();
    // The callback runs after the dialog's OK and before the command goes on. The folder therefore
    // still exists when the dialog accepts the path and is gone when the list is to be written.
    answerFileDialog(list, nullptr, [&] { std::filesystem::remove_all(gone); });
    const MenuPath saveList{QStringLiteral("&Database"), QStringLiteral("S&ave Connection List...")};
    ASSERT_TRUE(chooseMenuItem(app_->mainFrame(), saveList));
    pump();
    EXPECT_FALSE(std::filesystem::exists(list));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Velt Workbench");
    EXPECT_EQ(boxes_.shown[0].text, list + "\nThe connection list could not be written: No such file or directory.");
    // The list restored at the next start is still the one it was.
    EXPECT_EQ(ConnectionListPath, before);
}

TEST_F(ConnectionWindows, RemovingTheSecondOfThreeRenumbersAndClosesItsBrowsers) {
    setViewFactory(ViewKind::Browser, [](QWidget* parent) { return new BoundBrowser(parent); });
    startLinked();
    for (const char* name : {"one", "two", "three"}) ASSERT_NE(connectThroughTheDialog(name), 0u);
    // Taken before the disconnect, since index 1 means another system afterwards.
    void* second = app_->connections().entries()[1].engineConnection;
    CMainFrame* main = app_->mainFrame();
    std::vector<BoundBrowser*> browsers;
    for (int kind : {0, 1, 0}) {
        main->OpenDatabaseBrowser(kind);
        pump();
        // The browser just opened is the active child. The cast gives null if another kind of view
        // came up, and the check below then ends the test before the pointer is used.
        browsers.push_back(dynamic_cast<BoundBrowser*>(main->activeChildFrame()->activeView()));
        ASSERT_TRUE(browsers.back());
    }
    // Bound only now, after opening. Two browsers share the second system and one belongs to the
    // third, so the disconnect has both something to close and something to spare.
    browsers[0]->connection = second;  // both databases of the second system
    browsers[1]->connection = second;
    browsers[2]->connection = app_->connections().entries()[2].engineConnection;
    ASSERT_EQ(app_->browserTemplate()->documents().size(), 3u);

    // Disconnect ids count from kDisconnectAll, which is All itself: 36993 + 1 is the first system
    // and 36993 + 2 = 36995 the second.
    route(cmd::kDisconnectAll + 2);  // the second system
    ASSERT_EQ(app_->connections().count(), 2u);
    // The third system has moved up to index 1 and taken over the id 36866 that the removed one
    // had.
    EXPECT_EQ(engine().connectionTarget(app_->connections().entries()[1].engineConnection), "three");
    EXPECT_EQ(app_->connections().entries()[1].commandId, 36866u);
    ASSERT_EQ(app_->browserTemplate()->documents().size(), 1u);
    EXPECT_EQ(app_->browserTemplate()->documents().front()->views().front(), browsers[2]);

    // The menus and the combo list the renumbered systems.
    main->RefreshConnectionMenus();
    QMenu* database = FindSubMenuByText(main->currentMenu(), QStringLiteral("&Database"));
    ASSERT_TRUE(database);
    EXPECT_EQ(menuItems(FindSubMenuByText(database, QStringLiteral("Disconnect S&ystem"))),
              (Items{{"All", 36993}, {"one", 36994}, {"three", 36995}}));
    QComboBox* combo = main->connectionCombo();
    ASSERT_TRUE(combo);
    // The combo keeps each system's command id as item data, so item 1 has to carry the new number
    // and the new name together.
    EXPECT_EQ(combo->itemData(1).toUInt(), 36866u);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("three"));

    // A disconnect of an index with no entry changes nothing.
    route(cmd::kDisconnectAll + 9);
    // 36993 + 9 would be the ninth system, and only two are left.
    EXPECT_EQ(app_->connections().count(), 2u);
}

TEST_F(ConnectionWindows, DamagedListsAreReportedAndReadOnlyAsFarAsTheyGo) {
    startLinked();
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t connections;
        std::string box;  // start of the box's text; empty for none
    };
    // One complete entry with creation method 3 and an empty data directory. Its method gives a
    // box of its own, which the loop below filters out.
    const std::string one = "lab1\r\nlocal\r\nncalrpc\r\n3\r\n\r\n";
    // A count that is not a number is taken as no systems, even with an entry following. The huge
    // count connects the one entry present and then reports the list. The long first line is 47
    // characters before its line end and is refused before any entry is read. A system that does
    // not answer is skipped with no box, and the one before it stays.
    const Case cases[] = {
        {"count 0", "Count=0\r\n", 0, ""},
        {"no digits", "Count=several\r\n" + one, 0, ""},
        {"negative count", "Count=-1\r\n" + one, 0, "The connection list"},
        {"huge count", "Count=2147483647\r\n" + one, 1, "The connection list"},
        {"long first line", "Count=1" + std::string(40, ' ') + "\r\n" + one, 0, "The file"},
        {"a system that does not answer", "Count=2\r\n" + one + "127.0.0.1:1\r\nonc\r\ntcp\r\n3\r\n\r\n", 1, ""},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case. The inner braces below close the stream, so
        // that the bytes are on disk before the list is read.
        const std::string path = (dir_ / "case.con").string();
        { std::ofstream(path, std::ios::binary) << c.bytes; }
        // Disconnecting comes before the boxes are cleared, so each case starts with no systems
        // and counts only its own boxes.
        app_->DisconnectAll(false);
        boxes_.shown.clear();
        RestoreConnectionList(path);
        pump();
        EXPECT_EQ(app_->connections().count(), c.connections) << c.name;
        // Method 3 of a restored entry gets the "invalid method" box.
        std::vector<std::string> texts;
        for (const ShownBox& box : boxes_.shown) {
            if (box.text != "CreateInternalDatabase() received an invalid method.") texts.push_back(box.text);
        }
        if (c.box.empty()) {
            EXPECT_TRUE(texts.empty()) << c.name << ": " << (texts.empty() ? "" : texts[0]);
        } else {
            ASSERT_EQ(texts.size(), 1u) << c.name;
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test and the rest of the text is left open.
            EXPECT_EQ(texts[0].rfind(c.box, 0), 0u) << c.name << ": " << texts[0];
        }
    }
    // A file that is not there: nothing, and nothing said.
    boxes_.shown.clear();
    RestoreConnectionList((dir_ / "absent.con").string());
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(ConnectionWindows, ARestoredEntryWithAnUnsupportedMethodStaysConnected) {
    startLinked();
    const std::string path = (dir_ / "methods.con").string();
    {
        std::ofstream out(path, std::ios::binary);
        // The first entry has method 1 and folder /x, the second method 7 and an empty folder.
        // Method 1 is answered as not supported and 7 as invalid, and neither costs the system its
        // connection.
        out << "Count=2\r\nsp1\r\nlocal\r\nncalrpc\r\n1\r\n/x\r\nsp2\r\nlocal\r\nncalrpc\r\n7\r\n\r\n";
    }
    RestoreConnectionList(path);
    ASSERT_EQ(app_->connections().count(), 2u);
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[0].caption, "Invalid Request");
    EXPECT_EQ(boxes_.shown[0].text, "CreateInternalDatabase() received a method that is not supported at this time.");
    EXPECT_EQ(boxes_.shown[1].text, "CreateInternalDatabase() received an invalid method.");
    // The folder stays in the entry although no database was built from it, so a later save can
    // write it back.
    EXPECT_EQ(app_->connections().entries()[0].dataDirectory, "/x");
}

TEST_F(ConnectionWindows, TheAutoConnListIsRestoredAtStartAndWrittenAtTheEnd) {
    const std::string list = (dir_ / "auto.con").string();
    {
        std::ofstream out(list, std::ios::binary);
        out << "Count=1\r\nlab9\r\nlocal\r\nncalrpc\r\n0\r\n\r\n";
    }
    {
        // The profile has to be on disk before the start, which is when the application reads it.
        // Its folder may not exist yet, because the fixture's SetUp only names the path.
        std::filesystem::create_directories(std::filesystem::path(profilePath_).parent_path());
        std::ofstream out(profilePath_);
        out << "[Settings]\nAutoConnList=" << list << "\n";
    }
    startLinked();
    ASSERT_EQ(app_->connections().count(), 1u);
    EXPECT_EQ(engine().connectionTarget(app_->connections().entries()[0].engineConnection), "lab9");
    EXPECT_EQ(RestoreConnections, 1u);
    ASSERT_NE(connectThroughTheDialog("lab10"), 0u);

    // Closing the main window writes the list of both systems, then disconnects them.
    EXPECT_TRUE(app_->mainFrame()->close());
    EXPECT_TRUE(app_->connections().empty());
    // Each system's data directory is empty, which gives the blank line after its 0. Two entries
    // in the file also show that it was written before the systems were disconnected.
    EXPECT_EQ(readFile(list), "Count=2\r\nlab9\r\nlocal\r\nncalrpc\r\n0\r\n\r\nlab10\r\nlocal\r\nncalrpc\r\n0\r\n\r\n");
    EXPECT_EQ(app_->ExitInstance(), 0);
}

TEST_F(ConnectionWindows, NoMoreThan127Systems) {
    startLinked();
    // The list is filled directly, with a name and no engine connection, which reaches the limit
    // without 127 real connects.
    for (std::size_t i = 0; i < kMaxConnections; ++i) app_->connections().append({"stand-in"});
    bool dialogOpened = false;
    // A trap: if the dialog opens after all, it is noted and closed, so the test fails instead of
    // waiting on it.
    whenModalOpens([&](QWidget* w) {
        dialogOpened = true;
        w->close();
    });
    EXPECT_EQ(EstablishConnection(), 0u);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].text, "No more than 127 systems can be connected at a time.");
    // Lets posted events run before the flag is read.
    pump();
    EXPECT_FALSE(dialogOpened);
    // These entries have no engine connection behind them, so they are dropped here and not left
    // for the shutdown to disconnect.
    app_->connections().clear();
}

}  // namespace
}  // namespace workbench::test
