// The acceptance scenario of the workbench: a new user on a fresh home runs velt2 against the
// Service Provider dmispd (a process of its own, as the README's run command starts it) and does
// everything through the windows: menu items, toolbar buttons, dialogs, keys and clicks.
//   1. connects locally and over TCP on 127.0.0.1, saves the connection list and loads it again;
//   2. installs components into both databases, scans one's values;
//   3. builds a TEL with the wizard, saves the session, closes it and reopens it from the recent
//      files;
//   4. submits it with 3 iterations and 50 commands in flight, watches the progress dialog reach
//      its total, compares the Test Monitor with the log file, sees an event injected into the
//      Service Provider reach the Event Monitor;
//   5. installs the adapter's agent with ovsetup, boots it with runservices, reads the adapter's
//      attributes with a TEL, and uninstalls it again;
// then closes the workbench, finds the Service Provider still running (the README's promise),
// and starts the workbench a second time on the same profile.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/prctl.h>

#include <csignal>

#include "platform/registry.h"
#include "process_support.h"
#include "resources/command_ids.h"
#include "scratch_machine.h"
#include "screenshots.h"
#include "tester.h"
#include "velt2_program.h"
#include "workbench/browse_detail_form.h"
#include "workbench/browser_view.h"
#include "workbench/child_frames.h"
#include "workbench/main_frame.h"
#include "workbench/monitor_view.h"
#include "workbench/tel_list_form.h"
#include "workbench/velt_app.h"

namespace acceptance {
namespace {

namespace fs = std::filesystem;
using workbench::CMainFrame;
using workbench::CVeltApp;

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", v);
    return text;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Where two lists of lines first differ, for a failure message.
std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) return "line " + std::to_string(i + 1) + ": \"" + a[i] + "\" against \"" + b[i] + "\"";
    }
    return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> windowTitles(CMainFrame& main) {
    std::vector<std::string> out;
    for (QMdiSubWindow* w : main.mdiArea()->subWindowList()) out.push_back(bytes(w->windowTitle()));
    return out;
}

// Brings the child window with this title to the front through the Window menu's list.
bool activate(CMainFrame& main, const std::string& title) {
    const std::vector<std::string> items = Tester::items(&main, {"Window"});
    for (const std::string& item : items) {
        const std::size_t blank = item.find(' ');
        if (blank != std::string::npos && item.substr(blank + 1) == title) {
            return Tester::choose(&main, {"Window", item});
        }
    }
    ADD_FAILURE() << "no window \"" << title << "\" in the Window menu";
    return false;
}

// Closes the child window with this title through its own window menu, as its close box does.
bool closeWindow(CMainFrame& main, const std::string& title) {
    for (QMdiSubWindow* w : main.mdiArea()->subWindowList()) {
        if (bytes(w->windowTitle()) != title || !w->systemMenu()) continue;
        for (QAction* a : w->systemMenu()->actions()) {
            if (bytes(a->text()).find("Close") != std::string::npos) {
                a->trigger();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return Tester::waitUntil([&] {
                    const std::vector<std::string> titles = windowTitles(main);
                    return std::find(titles.begin(), titles.end(), title) == titles.end();
                });
            }
        }
    }
    ADD_FAILURE() << "no window \"" << title << "\" to close";
    return false;
}

QMdiSubWindow* subWindow(CMainFrame& main, const std::string& title) {
    for (QMdiSubWindow* w : main.mdiArea()->subWindowList()) {
        if (bytes(w->windowTitle()) == title) return w;
    }
    ADD_FAILURE() << "no window \"" << title << "\"";
    return nullptr;
}

// The child window with this title, brought to a readable size for its picture.
QWidget* monitorWindow(CMainFrame& main, const std::string& title) {
    QMdiSubWindow* w = subWindow(main, title);
    if (w) {
        w->showNormal();
        w->resize(640, 420);
    }
    return w;
}

// What a monitor window shows, one entry a line.
std::vector<std::string> monitorLines(workbench::CView* view) {
    std::vector<std::string> out;
    auto* monitor = dynamic_cast<workbench::CMonitorView*>(view);
    if (!monitor) return out;
    for (std::size_t i = 0; i < monitor->lines().count(); ++i) out.push_back(monitor->lines().line(i));
    return out;
}

// The tester's hand on the build-a-test-list wizard: clicks lines of its choice list and presses
// its buttons.
struct WizardHand {
    QWidget* d;

    // The choice list (control 1049): the list of lines under its text field.
    QListView* list() const {
        auto* choices = d->findChild<QWidget*>(QStringLiteral("1049"));
        auto* view = qobject_cast<QListView*>(choices);
        return view ? view : choices ? choices->findChild<QListView*>() : nullptr;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        if (!list()) {
            ADD_FAILURE() << "the wizard shows no choice list";
            return out;
        }
        QAbstractItemModel* m = list()->model();
        for (int r = 0; r < m->rowCount(); ++r) out.push_back(bytes(m->index(r, 0).data().toString()));
        return out;
    }
    std::string title() const { return Tester::text(d, 1040); }
    // Clicks the line with this text (the n-th such line).
    bool click(const std::string& line, int nth = 0) {
        const std::vector<std::string> all = lines();
        for (std::size_t r = 0; r < all.size(); ++r) {
            if (all[r] != line || nth-- > 0) continue;
            const QModelIndex index = list()->model()->index(static_cast<int>(r), 0);
            list()->scrollTo(index);
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(index).center());
            return true;
        }
        std::string shown;
        for (const std::string& l : all) shown += "[" + l + "]";
        ADD_FAILURE() << title() << ": no line \"" << line << "\" among " << shown;
        return false;
    }
    bool clickRow(int row) {
        if (!list()) return false;
        const QModelIndex index = list()->model()->index(row, 0);
        if (!index.isValid()) return false;
        list()->scrollTo(index);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(index).center());
        return true;
    }
    void next() { Tester::press(d, 1052); }
    void choose(const std::string& line) {
        if (click(line)) next();
    }
    void done() { Tester::press(d, 1056); }
};

// The tester's hand on a database browser window: its tree and its detail form.
struct BrowserHand {
    workbench::CBrowserView* view = nullptr;

    // The browser window of the database kind that is open (0 Service Provider, 1 internal).
    static BrowserHand find(CMainFrame& main, int kind) {
        for (workbench::CView* v : main.browserViews()) {
            auto* browser = dynamic_cast<workbench::CBrowserView*>(v);
            if (browser && browser->databaseKind() == kind) return {browser};
        }
        return {};
    }
    QString title() const { return view->frame()->windowTitle(); }
    workbench::BrowserTreeModel* model() const { return view->model(); }
    std::vector<std::string> names(const QModelIndex& parent = {}) const {
        std::vector<std::string> out;
        for (int r = 0; r < model()->rowCount(parent); ++r) {
            out.push_back(bytes(model()->data(model()->index(r, 0, parent)).toString()));
        }
        return out;
    }
    QModelIndex node(const QModelIndex& parent, const std::string& name) const {
        for (int r = 0; r < model()->rowCount(parent); ++r) {
            const QModelIndex i = model()->index(r, 0, parent);
            if (bytes(model()->data(i).toString()) == name) return i;
        }
        ADD_FAILURE() << "no node \"" << name << "\" in the tree";
        return {};
    }
    // Clicks the node; with expand, opens it with the Right key.
    void click(const QModelIndex& index, bool expand = false) const {
        if (!index.isValid()) return;
        QTreeView* tree = view->tree();
        tree->scrollTo(index);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
        if (expand) QTest::keyClick(tree, Qt::Key_Right);
    }
    // Opens component and group and selects the attribute.
    void selectAttribute(const std::string& component, const std::string& group, const std::string& attribute) const {
        const QModelIndex c = node({}, component);
        click(c, true);
        const QModelIndex g = node(c, group);
        click(g, true);
        click(node(g, attribute));
    }
    std::string field(unsigned id) const { return Tester::text(view->detailForm(), id); }
};

class Workbench : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QApplication::instance()) return;
        static int argc = 1;
        static char name[] = "velt2";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // the program's one application object, for the whole run
    }

    void SetUp() override {
        ASSERT_TRUE(home_.ready());
        // The agent that runservices starts outlives runservices: as its subreaper this process
        // can wait for its end.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        std::string error;
        ASSERT_TRUE(sp_.start(error)) << error;
        mifs_ = home_.path("mifs");
        fs::create_directories(mifs_);
        for (const char* name : {"lab_meter.mif", "lab_amp.mif", "lab_probe.mif"}) {
            fs::copy_file(Programs::fixtures() + "/" + name, mifs_ + "/" + name);
        }
    }

    void TearDown() override {
        if (agent_ > 0) {
            ::kill(agent_, SIGKILL);
            agenttest::waitForPid(agent_, 60000);
        }
        if (sp_.running()) {
            EXPECT_EQ(sp_.stop(), 0) << sp_.output();
        }
    }

    // Database > New Connection, answered with the system name, RPC type and MIF folder.
    void connect(CMainFrame& main, const std::string& system, const std::string& rpcType,
                 const std::string& transport) {
        tester_.expect("Establish A New Connection", [=](QWidget* d) {
            EXPECT_EQ(bytes(d->windowTitle()), "Establish A New Connection");
            EXPECT_FALSE(d->findChild<QWidget*>(QStringLiteral("1"))->isEnabled()) << "OK before a name";
            Tester::type(d, 1010, system);
            Tester::pick(d->findChild<QComboBox*>(QStringLiteral("1011")), rpcType);
            EXPECT_EQ(bytes(d->findChild<QComboBox*>(QStringLiteral("1012"))->currentText()), transport);
            EXPECT_TRUE(d->findChild<QRadioButton*>(QStringLiteral("1013"))->isChecked());
            snap(d, "connection-dialog");
            Tester::press(d, 1);
        });
        ASSERT_TRUE(Tester::choose(&main, {"Database", "New Connection"}));
        ASSERT_TRUE(tester_.allAnswered());
    }

    // Database > Install..., the component into both databases of the system.
    void installIntoBoth(CMainFrame& main, const std::string& system, const std::string& mif, bool browse) {
        tester_.expect("Install A Component", [=, this](QWidget* d) {
            EXPECT_EQ(bytes(d->windowTitle()), "Install A Component");
            Tester::pick(d->findChild<QComboBox*>(QStringLiteral("1023")), system);
            Tester::press(d, 1022);  // Both Databases
            Tester::tick(d, 1027, true);  // the same file on both systems
            if (browse) {
                tester_.expectFile(mif);
                Tester::press(d, 1028);
            } else {
                Tester::type(d, 1024, mif);
            }
            EXPECT_EQ(Tester::text(d, 1025), mif) << "the remote path follows the local one";
            Tester::press(d, 1029);
        });
        ASSERT_TRUE(Tester::choose(&main, {"Database", "Install..."}));
        ASSERT_TRUE(tester_.allAnswered());
    }

    // The component id that the Event Monitor reported for a component added under this name.
    static std::uint32_t addedComponentId(CMainFrame& main, const std::string& name) {
        const std::vector<std::string> lines = monitorLines(main.eventMonitorView());
        std::uint32_t id = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with("  New Component Id: 0x")) {
                id = static_cast<std::uint32_t>(numberAfter(lines[i], " ("));
            }
            if (id != 0 && lines[i] == "    Body: " + name) return id;
        }
        return 0;
    }

    // Step 1: both connections, the connection list saved and loaded.
    void connectLocallyAndOverTcp(CMainFrame& main) {
        ASSERT_NO_FATAL_FAILURE(connect(main, "localhost", "local", "ncalrpc"));
        ASSERT_NO_FATAL_FAILURE(connect(main, remote_, "onc", "tcp"));
        const std::vector<std::string> connected{"All", "localhost", remote_};
        EXPECT_EQ(Tester::items(&main, {"Database", "Disconnect System"}), connected);

        const std::string list = home_.path("lab.CON");
        tester_.expectFile(list);
        ASSERT_TRUE(Tester::choose(&main, {"Database", "Save Connection List..."}));
        ASSERT_TRUE(tester_.allAnswered());
        EXPECT_EQ(readFile(list), "Count=2\r\nlocalhost\r\nlocal\r\nncalrpc\r\n0\r\n\r\n" + remote_ +
                                      "\r\nonc\r\ntcp\r\n0\r\n\r\n");

        ASSERT_TRUE(Tester::choose(&main, {"Database", "Disconnect System", "All"}));
        EXPECT_EQ(Tester::items(&main, {"Database", "Disconnect System"}), std::vector<std::string>{"All"});
        EXPECT_FALSE(Tester::isEnabled(&main, {"Database", "Install..."})) << "no system to install into";

        tester_.expectFile(list);
        ASSERT_TRUE(Tester::choose(&main, {"Database", "Load Connection List..."}));
        ASSERT_TRUE(tester_.allAnswered());
        EXPECT_EQ(Tester::items(&main, {"Database", "Disconnect System"}), connected);
    }

    // Database > Scan A Component: the meter's values into the internal database.
    void scan(CMainFrame& main) {
        tester_.expect("Scan A Component", [this](QWidget* d) {
            EXPECT_EQ(bytes(d->windowTitle()), "Scan A Component");
            Tester::pick(d->findChild<QComboBox*>(QStringLiteral("1201")), "localhost");
            Tester::type(d, 1200, std::to_string(meterId_));
            Tester::press(d, 1202);
        });
        ASSERT_TRUE(Tester::choose(&main, {"Database", "Scan A Component"}));
        ASSERT_TRUE(tester_.allAnswered());
    }

    // Step 2: the three components into both databases of the local system.
    void installIntoBothDatabases(CMainFrame& main) {
        ASSERT_TRUE(Tester::choose(&main, {"Window", "Event Monitor"}));
        ASSERT_TRUE(main.eventMonitorView());
        ASSERT_NO_FATAL_FAILURE(installIntoBoth(main, "localhost", mifs_ + "/lab_meter.mif", true));
        ASSERT_NO_FATAL_FAILURE(installIntoBoth(main, "localhost", mifs_ + "/lab_amp.mif", false));
        ASSERT_NO_FATAL_FAILURE(installIntoBoth(main, "localhost", mifs_ + "/lab_probe.mif", false));
        // The Service Provider told the workbench of each new component.
        for (const char* name : {"Lab Meter", "Lab Amp", "Lab Probe"}) {
            EXPECT_TRUE(Tester::waitUntil([&] { return addedComponentId(main, name) != 0; })) << name;
        }
        meterId_ = addedComponentId(main, "Lab Meter");

    }

    // Database > Service Provider Database (or VELT Internal Database), then the system chosen
    // from the browser's own Connections menu.
    BrowserHand openBrowser(CMainFrame& main, int kind, const std::string& system) {
        EXPECT_TRUE(Tester::choose(&main, {"Database", kind == 0 ? "Service Provider Database" : "VELT Internal Database"}));
        BrowserHand b = BrowserHand::find(main, kind);
        if (!b.view) {
            ADD_FAILURE() << "no browser window opened";
            return b;
        }
        const std::string prefix = kind == 0 ? "Service Provider DB Browser : " : "VELT Internal DB Browser : ";
        EXPECT_EQ(bytes(b.title()), prefix + "-- Unconnected --");
        EXPECT_TRUE(Tester::choose(&main, {"Database", "Connections", system}));
        EXPECT_EQ(bytes(b.title()), prefix + system);
        return b;
    }

    // Step 2 (middle): the new component in both trees; a read-write value set in the Service
    // Provider's and read back; the scan then brings it into the internal database.
    void browseSetAndScan(CMainFrame& main) {
        BrowserHand sp = openBrowser(main, 0, "localhost");
        ASSERT_TRUE(sp.view);
        EXPECT_EQ(sp.names(), (std::vector<std::string>{"DMI Service Provider", "Lab Meter", "Lab Amp", "Lab Probe"}));
        sp.selectAttribute("Lab Meter", "Settings", "Level");
        EXPECT_EQ(sp.field(1140), "Lab Meter [ID = " + std::to_string(meterId_) + "]");
        EXPECT_EQ(sp.field(1148), "Level [ID = 1]");
        EXPECT_EQ(sp.field(1153), "3");
        Tester::type(sp.view->detailForm(), 1153, "7");
        Tester::press(sp.view->detailForm(), 1158);  // Set
        EXPECT_EQ(sp.field(1153), "7");
        // Read again from the Service Provider: another attribute, then this one.
        sp.click(sp.node(sp.node(sp.node({}, "Lab Meter"), "Settings"), "Label"));
        EXPECT_EQ(sp.field(1153), "bench");
        sp.click(sp.node(sp.node(sp.node({}, "Lab Meter"), "Settings"), "Level"));
        EXPECT_EQ(sp.field(1153), "7");
        sp.view->frame()->resize(760, 600);
        snap(sp.view->frame(), "browser");

        ASSERT_NO_FATAL_FAILURE(scan(main));
        BrowserHand internal = openBrowser(main, 1, "localhost");
        ASSERT_TRUE(internal.view);
        const std::vector<std::string> names = internal.names();
        for (const char* name : {"Lab Meter", "Lab Amp", "Lab Probe"}) {
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        }
        internal.selectAttribute("Lab Meter", "Settings", "Level");
        EXPECT_EQ(internal.field(1140), "Lab Meter [ID = " + std::to_string(meterId_) + "]") << "aligned ids";
        EXPECT_EQ(internal.field(1153), "7") << "the scanned value";
        ASSERT_TRUE(closeWindow(main, bytes(internal.title())));
    }

    // Step 3: the TEL built with the wizard: a keyed row read twenty times, a read over three
    // components, a new row, and a command with an intended error.
    void buildTheTel(CMainFrame& main) {
        tester_.expect("Build A Test List", [this](QWidget* d) {
            EXPECT_EQ(bytes(d->windowTitle()), "Build A Test List");
            WizardHand h{d};
            h.choose("localhost");
            h.choose("DmiGetAttribute");
            h.choose("Lab Meter");
            h.choose("Ports");
            h.clickRow(2);  // the second port (line 0 is "no row")
            h.next();
            h.choose("Speed");
            Tester::type(d, 1065, "20");
            snap(d, "wizard");
            h.done();

            h.choose("localhost");
            h.choose("DmiGetMultiple");
            for (const char* component : {"Lab Meter", "Lab Amp", "Lab Probe"}) {
                h.choose(component);
                h.choose("Settings");
                h.choose("Level");
                h.choose("Unique");
                if (std::string(component) != "Lab Probe") Tester::press(d, 1053);  // Add Comp
            }
            h.done();

            h.choose("localhost");
            h.choose("DmiAddRow");
            h.choose("Lab Meter");
            tester_.expect("New Row", [](QWidget* row) {
                for (const char* value : {"9", "delta", "40"}) {
                    Tester::type(row, 1180, value);
                    if (std::string(value) != "40") Tester::press(row, 1183);  // the next attribute
                }
                Tester::press(row, 1);
            });
            h.choose("Ports");
            h.done();

            h.choose("localhost");
            h.choose("DmiGetAttribute");
            h.choose("Lab Amp");
            h.choose("Settings");
            h.choose("Level");
            Tester::tick(d, 1063, true);  // Error
            intendedError_ = h.lines().empty() ? std::string() : h.lines().front();
            h.clickRow(0);
            h.done();
            Tester::press(d, 1066);  // OK
        });
        ASSERT_TRUE(Tester::choose(&main, {"Tests", "Build New Test List..."}));
        ASSERT_TRUE(tester_.allAnswered());
        EXPECT_FALSE(intendedError_.empty()) << "the wizard offered no intended error";
        EXPECT_EQ(telLines(main), telLines_);
    }

    // The lines of the session window's TEL list.
    static std::vector<std::string> telLines(CMainFrame& main) {
        std::vector<std::string> out;
        for (QMdiSubWindow* w : main.mdiArea()->subWindowList()) {
            auto* frame = dynamic_cast<workbench::CTestFrame*>(w);
            auto* form = frame ? dynamic_cast<workbench::CTelListForm*>(frame->leftPane()) : nullptr;
            if (!form) continue;
            QListView* list = form->listBox();
            for (int r = 0; r < list->model()->rowCount(); ++r) {
                out.push_back(bytes(list->model()->index(r, 0).data().toString()));
            }
        }
        return out;
    }

    // Step 3 (end): Save As, Close, and the session opened again from the recent files.
    void saveCloseAndReopen(CMainFrame& main) {
        fs::create_directories(home_.path("sessions"));
        session_ = home_.path("sessions/LAB.SSN");
        ASSERT_TRUE(activate(main, "TEL Manager : Untitled"));
        tester_.expectFile(session_);
        ASSERT_TRUE(Tester::choose(&main, {"File", "Save Current Session As..."}));
        ASSERT_TRUE(tester_.allAnswered());
        EXPECT_TRUE(fs::exists(session_));
        EXPECT_TRUE(fs::exists(home_.path("sessions/LAB.TEL")));
        const std::string browser = "Service Provider DB Browser : localhost";
        EXPECT_EQ(windowTitles(main), (std::vector<std::string>{"TEL Manager : LAB.SSN", "Event Monitor", browser}));

        // The recent files are on the menus of the session and browser windows and of no window
        // at all, not on the Event Monitor's.
        ASSERT_TRUE(Tester::choose(&main, {"File", "Close Current Session"}));
        EXPECT_EQ(windowTitles(main), (std::vector<std::string>{"Event Monitor", browser}));
        ASSERT_TRUE(activate(main, browser));
        ASSERT_TRUE(Tester::choose(&main, {"File", "1 " + session_}));
        EXPECT_EQ(telLines(main), telLines_);
        EXPECT_EQ(windowTitles(main), (std::vector<std::string>{"Event Monitor", browser, "TEL Manager : LAB.SSN"}));
        // The picture: the session window maximized in a main window of a common size.
        main.resize(1000, 640);
        if (QMdiSubWindow* session = subWindow(main, "TEL Manager : LAB.SSN")) {
            session->showMaximized();
            snap(&main, "main-window");
            session->showNormal();
        }
    }

    // Options > Preferences: results logged to the Test Monitor and to a file; the connections
    // restored at the next start.
    void logToMonitorAndFile(CMainFrame& main) {
        tester_.expect("Preferences", [](QWidget* d) {
            EXPECT_EQ(bytes(d->windowTitle()), "Preferences");
            for (unsigned id : {1123u, 1125u, 1126u, 1130u}) Tester::tick(d, id, true);
            Tester::press(d, 1132);
        });
        ASSERT_TRUE(Tester::choose(&main, {"Options", "Preferences..."}));
        ASSERT_TRUE(tester_.allAnswered());
    }

    // The one progress dialog, when it is open.
    static QWidget* progressDialog() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("106") && w->isVisible()) return w;
        }
        return nullptr;
    }
    static int barValue(QWidget* dialog, unsigned id) {
        auto* bar = dialog ? dialog->findChild<QProgressBar*>(QString::number(id)) : nullptr;
        return bar ? bar->value() : -1;
    }

    // Step 4: the TEL submitted from the toolbar with 3 iterations and 50 in flight.
    void submitAndWatch(CMainFrame& main) {
        ASSERT_NO_FATAL_FAILURE(logToMonitorAndFile(main));
        ASSERT_TRUE(Tester::choose(&main, {"Window", "Test Monitor"}));
        ASSERT_TRUE(Tester::choose(&main, {"Window", "Event Monitor"}));
        ASSERT_TRUE(activate(main, "TEL Manager : LAB.SSN"));
        fs::create_directories(home_.path("logs"));
        log_ = home_.path("logs/lab.log");
        tester_.expect("Submit A Test Execution List", [](QWidget* d) {
            EXPECT_EQ(bytes(d->windowTitle()), "Submit A Test Execution List");
            Tester::type(d, 1100, "3");
            Tester::type(d, 1101, "50");
            Tester::press(d, 1103);
        });
        tester_.expectFile(log_);
        ASSERT_TRUE(Tester::clickToolbar(&main, cmd::kSubmitTel));
        ASSERT_TRUE(tester_.allAnswered());
        QWidget* progress = progressDialog();
        ASSERT_TRUE(progress) << "no progress dialog";
        const std::string total = Tester::text(progress, 1112);
        // 20 reads of a port, one read over three components, a new row, a wrong read: 23 a round.
        EXPECT_EQ(total, "69");
        const int expected = std::atoi(total.c_str());
        EXPECT_TRUE(Tester::waitUntil([&] {
            return barValue(progress, 1110) == expected && barValue(progress, 1111) == expected &&
                   Tester::isEnabled(&main, {"Tests", "Submit Test List..."});
        })) << "executed " << barValue(progress, 1110) << ", analysed " << barValue(progress, 1111) << " of "
            << expected;
        snap(progress, "progress-dialog");
        EXPECT_FALSE(progress->findChild<QWidget*>(QStringLiteral("1116"))->isEnabled()) << "Cancel Test after the run";
    }

    // Step 4 (end): the Test Monitor's lines, saved as a report, are the log file's; an event
    // injected into the Service Provider reaches the Event Monitor.
    void monitorsShowTheRunAndAnEvent(CMainFrame& main) {
        ASSERT_TRUE(activate(main, "Test Monitor"));
        const std::string report = home_.path("logs/monitor.txt");
        tester_.expectFile(report);
        ASSERT_TRUE(Tester::choose(&main, {"File", "Save Report As..."}));
        ASSERT_TRUE(tester_.allAnswered());
        // The log file's lines are the monitor's, but that a blank line reaches the monitor as
        // one space; the report cuts each line in pieces of at most 80 characters.
        const std::vector<std::string> shown = monitorLines(main.testMonitorView());
        std::vector<std::string> logged;
        std::string reported;
        {
            std::istringstream in(readFile(log_));
            for (std::string line; std::getline(in, line);) logged.push_back(line.empty() ? " " : line);
        }
        for (const std::string& line : shown) {
            for (std::size_t at = 0; at == 0 || at < line.size(); at += 80) reported += line.substr(at, 80) + "\n";
        }
        EXPECT_GT(logged.size(), 69u * 10);
        EXPECT_TRUE(shown == logged) << firstDifference(shown, logged);
        EXPECT_TRUE(readFile(report) == reported) << "the saved report is not the monitor's lines";
        const std::string log = readFile(log_);
        EXPECT_EQ(occurrences(log, "Command Name:  DmiGetMultiple"), 3u);
        EXPECT_EQ(occurrences(log, "Command Name:  DmiAddRow"), 3u);
        EXPECT_EQ(occurrences(log, "Error Description:  Success"), 3u * 22 - 2) << "every command but the wrong "
                                                                                    "ones and two rows that exist";
        EXPECT_EQ(occurrences(log, "    <0x203> Illegal Handle"), 3u) << "the intended error in each round";
        EXPECT_EQ(occurrences(log, "Value:     7\n"), 3u) << "the meter's level as the browser set it";
        snap(monitorWindow(main, "Test Monitor"), "test-monitor");

        const Finished sent = runToEnd(Programs::dmictl(),
                                       {"event", "--component", std::to_string(meterId_), "--severity", "8", "--row",
                                        "2", "LAB|Settings|001", "--value", "1=i:99"},
                                       home_.path("dmictl.out"));
        ASSERT_EQ(sent.status, 0) << sent.output;
        const std::string from = "  Sending Component Id: 0x" + hex(meterId_) + " (" + std::to_string(meterId_) + ")";
        EXPECT_TRUE(Tester::waitUntil([&] {
            const std::vector<std::string> lines = monitorLines(main.eventMonitorView());
            return std::find(lines.begin(), lines.end(), from) != lines.end();
        })) << "no event from component " << meterId_ << " in the Event Monitor";
        snap(monitorWindow(main, "Event Monitor"), "event-monitor");
    }

    // The registry entries the installer writes, as they stand.
    static std::string runServicesEntry() {
        std::string value;
        platform::Registry::openDefault().queryString(kRunServicesKey, "ORVA DMI 2.0", value);
        return value;
    }
    static bool uninstallEntryExists() {
        return platform::Registry::openDefault().openKey(kUninstallKey) == platform::RegStatus::Ok;
    }

    // Step 5: the adapter's agent installed and booted as the README's road does it, its
    // component read through a TEL, then everything removed again.
    void installBootAndReadTheAgent(CMainFrame& main) {
        const std::string system = home_.windir() + "/SYSTEM";
        const Finished prepared = runToEnd(Programs::runservices(), {"--prepare"}, home_.path("prepare.out"));
        ASSERT_EQ(prepared.status, 0) << prepared.output;
        const Finished installed = runToEnd(Programs::stageFolder() + "/ovsetup.exe", {}, home_.path("setup.out"));
        ASSERT_EQ(installed.status, 0) << installed.output;
        EXPECT_NE(installed.output.find("DMI 2.0 Install OK!"), std::string::npos) << installed.output;
        for (const char* file : {"ovagent.exe", "dyovdmi.vxd", "orva.mif", "ovsetup.exe"}) {
            EXPECT_TRUE(fs::exists(system + "/" + file)) << file;
        }
        EXPECT_EQ(runServicesEntry(), "ovagent.exe");
        EXPECT_TRUE(uninstallEntryExists());

        // Boot: runservices starts the agent, which adds its component to the Service Provider
        // and registers as its instrumentation; the workbench hears of the new component.
        const Finished booted = runToEnd(Programs::runservices(), {}, home_.path("boot.out"));
        ASSERT_EQ(booted.status, 0) << booted.output;
        agent_ = static_cast<pid_t>(numberAfter(booted.output, "as process "));
        ASSERT_GT(agent_, 0) << booted.output;
        const std::string adapter = "ORVA OV5120 PCI Fast Ethernet Adapter";
        ASSERT_TRUE(Tester::waitUntil([&] { return addedComponentId(main, adapter) != 0; }))
            << "the agent's component never reached the Event Monitor";
        const std::uint32_t adapterId = addedComponentId(main, adapter);
        BrowserHand sp = BrowserHand::find(main, 0);
        ASSERT_TRUE(sp.view) << "the Service Provider's browser is no longer open";
        EXPECT_TRUE(Tester::waitUntil([&] {
            const std::vector<std::string> names = sp.names();
            return std::find(names.begin(), names.end(), adapter) != names.end();
        })) << "the agent's component never reached the browser's tree";
        Finished listed;
        ASSERT_TRUE(eventually([&] {
            listed = runToEnd(Programs::dmictl(), {"list"}, home_.path("list.out"));
            return listed.output.find("instrumentation") != std::string::npos;
        })) << listed.output;
        // Browsed: the port driver's address, which the agent answers from the adapter.
        ASSERT_TRUE(activate(main, bytes(sp.title())));
        sp.selectAttribute(adapter, "Network Adapter Port Driver", "Port Network Address");
        EXPECT_EQ(sp.field(1140), adapter + " [ID = " + std::to_string(adapterId) + "]");
        EXPECT_EQ(sp.field(1153), "00:40:05:51:20:01");
        sp.view->frame()->resize(760, 600);
        snap(sp.view->frame(), "browser-adapter");

        // Its MIF, beside the agent, into the workbench's own database (the ids follow the
        // Service Provider's); a new session reads the port driver's attributes.
        tester_.expect("Install A Component", [=](QWidget* d) {
            Tester::pick(d->findChild<QComboBox*>(QStringLiteral("1023")), "localhost");
            Tester::press(d, 1021);  // VELT Internal DB
            Tester::type(d, 1024, system + "/orva.mif");
            Tester::press(d, 1029);
        });
        ASSERT_TRUE(Tester::choose(&main, {"Database", "Install..."}));
        ASSERT_TRUE(tester_.allAnswered());

        ASSERT_TRUE(activate(main, "TEL Manager : LAB.SSN"));
        ASSERT_TRUE(Tester::choose(&main, {"File", "New Session"}));
        const std::vector<std::string> titles = windowTitles(main);
        EXPECT_NE(std::find(titles.begin(), titles.end(), "TEL Manager : Untitled"), titles.end());
        tester_.expect("Build A Test List", [&](QWidget* d) {
            WizardHand h{d};
            for (const char* attribute : {"Port Network Address", "Driver File"}) {
                h.choose("localhost");
                h.choose("DmiGetAttribute");
                h.choose(adapter);
                h.choose("Network Adapter Port Driver");
                h.choose(attribute);
                h.done();
            }
            Tester::press(d, 1066);
        });
        ASSERT_TRUE(Tester::choose(&main, {"Tests", "Build New Test List..."}));
        ASSERT_TRUE(tester_.allAnswered());
        ASSERT_EQ(telLines(main), (std::vector<std::string>{"DmiGetAttribute", "DmiGetAttribute"}));
        ASSERT_NO_FATAL_FAILURE(logToMonitorAndFile(main));  // the new session's own settings
        const std::string log = home_.path("logs/adapter.log");
        tester_.expect("Submit A Test Execution List", [](QWidget* d) {
            Tester::type(d, 1100, "1");
            Tester::press(d, 1103);
        });
        tester_.expectFile(log);
        ASSERT_TRUE(Tester::choose(&main, {"Tests", "Submit Test List..."}));
        ASSERT_TRUE(tester_.allAnswered());
        EXPECT_TRUE(Tester::waitUntil([&] { return Tester::isEnabled(&main, {"Tests", "Submit Test List..."}); }));
        const std::string logged = readFile(log);
        EXPECT_EQ(occurrences(logged, "compId:       0x" + hex(adapterId)), 2u) << logged;
        EXPECT_EQ(occurrences(logged, "Error Description:  Success"), 2u) << logged;
        EXPECT_NE(logged.find("Body: 00:40:05:51:20:01"), std::string::npos) << logged;

        // Shut down as the machine would stop it, then uninstalled with the entry's command.
        ASSERT_EQ(::kill(agent_, SIGTERM), 0);
        EXPECT_EQ(agenttest::waitForPid(agent_, 60000), 0);
        agent_ = 0;
        const Finished removed = runToEnd(system + "/ovsetup.exe", {"UNINSTALL"}, home_.path("uninstall.out"));
        EXPECT_EQ(removed.status, 0) << removed.output;
        EXPECT_NE(removed.output.find("DMI 2.0 Uninstall OK!"), std::string::npos) << removed.output;
        EXPECT_TRUE(fs::is_empty(system));
        EXPECT_EQ(runServicesEntry(), "");
        EXPECT_FALSE(uninstallEntryExists());
        const Finished after = runToEnd(Programs::runservices(), {}, home_.path("after.out"));
        EXPECT_NE(after.output.find("nothing registered to start"), std::string::npos) << after.output;
    }

    ScratchHome home_;
    ServiceProviderProcess sp_{home_};
    Tester tester_;
    std::string mifs_;
    std::string remote_;
    std::uint32_t meterId_ = 0;
    std::string intendedError_;
    std::string session_;
    std::string log_;
    pid_t agent_ = 0;
    static constexpr const char* kRunServicesKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices";
    static constexpr const char* kUninstallKey =
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ORVA DMI 2.0";
    const std::vector<std::string> telLines_{"DmiGetAttribute", "DmiGetMultiple(3)", "DmiAddRow",
                                             "DmiGetAttribute"};
};

TEST_F(Workbench, ANewUserRunsTheWholeSystem) {
    remote_ = "127.0.0.1:" + std::to_string(sp_.tcpPort());
    const int rc = runVelt2([this](CVeltApp&, CMainFrame& main) {
        EXPECT_EQ(bytes(main.windowTitle()), "Velt Workbench");
        EXPECT_EQ(windowTitles(main), std::vector<std::string>{"TEL Manager : Untitled"});
        [&] {
            SCOPED_TRACE("step 1: connections");
            ASSERT_NO_FATAL_FAILURE(connectLocallyAndOverTcp(main));
            SCOPED_TRACE("step 2: install, browse, set and scan");
            ASSERT_NO_FATAL_FAILURE(installIntoBothDatabases(main));
            ASSERT_NO_FATAL_FAILURE(browseSetAndScan(main));
            SCOPED_TRACE("step 3: the TEL, the session saved and opened again");
            ASSERT_NO_FATAL_FAILURE(buildTheTel(main));
            ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(main));
            SCOPED_TRACE("step 4: the run, the monitors, an event");
            ASSERT_NO_FATAL_FAILURE(submitAndWatch(main));
            ASSERT_NO_FATAL_FAILURE(monitorsShowTheRunAndAnEvent(main));
            SCOPED_TRACE("step 5: the adapter's agent");
            ASSERT_NO_FATAL_FAILURE(installBootAndReadTheAgent(main));
        }();
        // The new session is not saved.
        tester_.expectBox("Velt Workbench", QMessageBox::No);
        ASSERT_TRUE(Tester::choose(&main, {"File", "Exit"}));
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(sp_.running()) << "closing the workbench leaves the Service Provider running";

    // The next start finds the same Service Provider, restores the two connections (Preferences
    // asked for it) and offers the saved session among the recent files.
    const int again = runVelt2([this](CVeltApp&, CMainFrame& main) {
        EXPECT_EQ(Tester::items(&main, {"Database", "Disconnect System"}),
                  (std::vector<std::string>{"All", "localhost", remote_}));
        const std::vector<std::string> file = Tester::items(&main, {"File"});
        EXPECT_NE(std::find(file.begin(), file.end(), "1 " + session_), file.end());
        ASSERT_TRUE(Tester::choose(&main, {"File", "Exit"}));
    });
    EXPECT_EQ(again, 0);
}

}  // namespace
}  // namespace acceptance
