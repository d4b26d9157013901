// The install and uninstall dialogs offscreen against a real Service Provider, and the internal
// databases that connecting with MIF folders builds.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <mutex>

#include "resources/command_ids.h"
#include "system_fixture.h"
#include "workbench/connection_engine.h"
#include "workbench/connections.h"
#include "engine/dte_queries.h"
#include "platform/paths.h"
#include "workbench/install_component.h"
#include "workbench/install_dialog.h"
#include "workbench/scan_dialog.h"
#include "workbench/main_frame.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/uninstall_dialog.h"

namespace workbench::test {
namespace {

// The linked engine's connection calls, recording the paths it is given; an install waits until
// the window thread has seen the wait-box lines that it shows meanwhile (a scan too).
class RecordingConnections final : public ConnectionEngine {
public:
    ConnectionEngine& real = linkedConnectionEngine();
    // Guards the recorded lists. It is also held during the real call, so recorded installs and
    // uninstalls run one at a time.
    std::mutex lock;
    std::vector<std::string> spPaths, dbPaths, spUninstalls, dbUninstalls;
    // Raised by the fixture's timer on the window thread and read by the waiting install, hence
    // atomic.
    std::atomic<int> waitLinesSeen{0};
    int installsStarted = 0;
    // Makes the internal uninstall report failure without touching the database.
    bool failDbUninstall = false;

    void waitForTheBox() {
        // The nth install or scan waits for the nth wait-box line: the second one goes on when
        // waitLinesSeen reaches 2. Without this a quick install could end before the timer has
        // looked at its box. After five seconds it goes on anyway, so a box that never shows makes
        // a test fail and not hang.
        const int mine = ++installsStarted;
        QElapsedTimer waited;
        waited.start();
        while (waitLinesSeen.load() < mine && waited.elapsed() < 5000) QThread::msleep(1);
    }
    std::vector<std::string> rpcTypes() override { return real.rpcTypes(); }
    std::vector<std::string> transports(std::size_t i) override { return real.transports(i); }
    void* openConnection(const std::string& t, const std::string& r, const std::string& x) override {
        return real.openConnection(t, r, x);
    }
    void closeConnection(void* c) override { real.closeConnection(c); }
    std::string connectionRpcType(void* c) override { return real.connectionRpcType(c); }
    std::string connectionTransport(void* c) override { return real.connectionTransport(c); }
    std::uint32_t connectionId(void* c) override { return real.connectionId(c); }
    std::uint32_t spInstallComponent(const std::string& path, void* c, std::uint32_t& status) override {
        waitForTheBox();
        std::lock_guard<std::mutex> g(lock);
        // Recorded before the real call, so the path is kept even when the Service Provider
        // refuses it.
        spPaths.push_back(path);
        return real.spInstallComponent(path, c, status);
    }
    std::uint32_t spUninstallComponent(std::uint32_t id, void* c) override {
        std::lock_guard<std::mutex> g(lock);
        spUninstalls.push_back(std::to_string(id));
        return real.spUninstallComponent(id, c);
    }
    std::uint32_t dbInstallComponent(const std::string& path, void* c) override {
        waitForTheBox();
        std::lock_guard<std::mutex> g(lock);
        dbPaths.push_back(path);
        return real.dbInstallComponent(path, c);
    }
    bool dbUninstallComponent(std::uint32_t id, void* c) override {
        std::lock_guard<std::mutex> g(lock);
        dbUninstalls.push_back(std::to_string(id));
        // The attempt is already recorded above. With the flag set the real call is skipped, so
        // the component stays in the database.
        return !failDbUninstall && real.dbUninstallComponent(id, c);
    }
    std::vector<ComponentChoice> internalComponents(void* c, bool installedOnly) override {
        return real.internalComponents(c, installedOnly);
    }
    std::vector<ComponentChoice> spComponents(void* c) override { return real.spComponents(c); }
    std::uint32_t scanComponentValues(void* c, std::uint32_t id) override {
        // A scan takes its turn in the same count as the installs, and the timer counts its
        // caption too.
        waitForTheBox();
        return real.scanComponentValues(c, id);
    }
};

// Keeps the order of the list, which the tests compare as well.
std::vector<std::string> namesOf(const std::vector<ComponentChoice>& list) {
    std::vector<std::string> out;
    for (const ComponentChoice& c : list) out.push_back(c.name);
    return out;
}

class InstallWindows : public SystemWindows {
protected:
    void SetUp() override {
        SystemWindows::SetUp();
        // Set before the application starts, so that connections made by the tests go through the
        // recorder.
        setConnectionEngine(&calls_);
        // The wait boxes' lines as the window thread sees them while an install runs.
        watch_ = new QTimer(qApp);
        QObject::connect(watch_, &QTimer::timeout, watch_, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = dynamic_cast<CPleaseWaitDlg*>(w);
                // A box that is hidden or not shown yet is skipped, since a tester would not see
                // it either.
                if (!box || !box->isVisible()) continue;
                const std::string caption = toBytes(box->windowTitle());
                const std::string line = toBytes(box->line(1)) + "|" + toBytes(box->line(2));
                // The timer sees the same box many times, so an unchanged text is recorded once
                // for each box. A new box with the same text is recorded again, because the
                // install behind it waits for a line of its own.
                const bool sameBox = box == lastBox_.data();
                lastBox_ = box;
                if (line != "|" && (!sameBox || waitLines_.empty() || waitLines_.back() != caption + "|" + line)) {
                    waitLines_.push_back(caption + "|" + line);
                    // Only install and scan boxes release a waiting call. Other wait boxes are
                    // recorded but not counted, or they would let an install through before its
                    // own box was seen. The install caption goes on with the system's name, hence
                    // the prefix test.
                    if (caption.rfind("Installing A Component", 0) == 0 || caption == "Scanning Component") {
                        ++calls_.waitLinesSeen;
                    }
                }
            }
        });
        watch_->start(1);
    }
    void TearDown() override {
        // The timer goes first, as its handler uses this fixture's members. The recorder stays in
        // place until the base class has taken the application down, so calls made during the
        // shutdown still reach it.
        delete watch_;
        SystemWindows::TearDown();
        setConnectionEngine(nullptr);
    }
    // The index is not checked, so a test first makes sure that the system is connected.
    void* connectionOf(std::size_t index) { return app_->connections().entries()[index].engineConnection; }
    // Asks the linked engine directly and not through the recorder. With installedOnly just the
    // components marked as installed are returned.
    std::vector<std::string> internalNames(std::size_t index, bool installedOnly = false) {
        return namesOf(linkedConnectionEngine().internalComponents(connectionOf(index), installedOnly));
    }
    // Lists what this connection's own browse cache holds; spNamesNow opens a new connection for
    // the present state.
    std::vector<std::string> spNames(std::size_t index) {
        return namesOf(linkedConnectionEngine().spComponents(connectionOf(index)));
    }
    // The Service Provider's components as a connection made now lists them (a connection's
    // browse cache is filled by its scan at the connect).
    std::vector<std::string> spNamesNow() {
        ConnectionEngine& eng = linkedConnectionEngine();
        // Opened at the engine alone, so it makes no entry in the application's list, and it is
        // closed again here.
        void* fresh = eng.openConnection("probe", "local", "ncalrpc");
        std::vector<std::string> names = namesOf(eng.spComponents(fresh));
        eng.closeConnection(fresh);
        return names;
    }
    // Puts the named components into the Service Provider, then connects "lab", whose internal
    // database gets them too, aligned with the Service Provider's ids (so in both databases).
    void labWithComponentsInBoth(const std::vector<std::string>& names) {
        ConnectionEngine& eng = linkedConnectionEngine();
        void* setup = eng.openConnection("setup", "local", "ncalrpc");
        std::vector<std::string> mifs;
        for (const std::string& name : names) {
            // Each component gets a folder of its own, since the files all have the same name.
            mifs.push_back(writeMif((dir_ / name).string(), "c.mif", name));
            std::uint32_t status = 0;
            ASSERT_NE(eng.spInstallComponent(mifs.back(), setup, status), 0u) << status;
        }
        // The components are in place before lab connects, so the scan made at that connect
        // already finds them.
        eng.closeConnection(setup);
        ASSERT_NE(connectThroughTheDialog("lab"), 0u);
        // Alignment has to be on before the internal installs, because it is they that take over
        // the Service Provider's ids.
        engine().setAutoAlignment(1);
        for (const std::string& mif : mifs) ASSERT_EQ(InstallComponent(connectionOf(0), kInstallInternal, "", mif), 1);
        // Counts only entries marked as installed, so a component that did not end up in both
        // databases stops the setup here.
        ASSERT_EQ(internalNames(0, true).size(), names.size());
        // The tests that follow count boxes from zero.
        boxes_.shown.clear();
    }
    // The lines the wait boxes showed for installs.
    std::vector<std::string> installLines() const {
        // Leaves out the lines of other wait boxes, such as a scan's, so that the indexes count
        // installs alone.
        std::vector<std::string> out;
        for (const std::string& line : waitLines_) {
            if (line.rfind("Installing A Component", 0) == 0) out.push_back(line);
        }
        return out;
    }
    // Controls carry their control id as object name. A missing one gives null, which the callers
    // use unchecked.
    template <typename T>
    static T* child(QWidget* dialog, const char* id) {
        return dialog->findChild<T*>(QString::fromLatin1(id));
    }
    // A real mouse click and not setChecked, so the dialog reacts as it does for a user and a
    // disabled button stays as it is.
    static void choose(QWidget* dialog, const char* radioId) {
        QTest::mouseClick(child<QRadioButton>(dialog, radioId), Qt::LeftButton);
    }

    RecordingConnections calls_;
    QTimer* watch_ = nullptr;
    QPointer<QWidget> lastBox_;
    std::vector<std::string> waitLines_;
};

TEST_F(InstallWindows, ConnectingWithMifFoldersBuildsTheInternalDatabasesAndLoadRebuildsThem) {
    startLinked();
    const std::string a = (dir_ / "mifs-a").string(), b = (dir_ / "mifs-b").string();
    // The extensions differ in case on purpose: .MIF, .mif and .Mif all have to be taken, while
    // the text file beside them has to be passed over.
    writeMif(a, "meter.MIF", "Lab Meter");
    writeMif(a, "Amp.mif", "Lab Amp");
    writeMif(a, "readme.txt", "not a MIF at all");
    writeMif(b, "probe.Mif", "Lab Probe");
    ASSERT_NE(connectThroughTheDialog("alpha", a), 0u);
    ASSERT_NE(connectThroughTheDialog("beta", b), 0u);
    // The box's text is read only when the check fails, and then there is at least one box.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].text;
    EXPECT_EQ(internalNames(0), (std::vector<std::string>{"Lab Amp", "Lab Meter"}));
    EXPECT_EQ(internalNames(1), (std::vector<std::string>{"Lab Probe"}));
    // The folder's files in name order, each path as it is on disk.
    EXPECT_EQ(calls_.dbPaths, (std::vector<std::string>{a + "/Amp.mif", a + "/meter.MIF", b + "/probe.Mif"}));
    // One wait box for each of the three MIF files and none for the text file.
    ASSERT_EQ(installLines().size(), 3u);
    EXPECT_EQ(installLines()[0], "Installing A Component (alpha)|" + platform::upperCopy(a + "/Amp.mif") +
                                     "|into the VELT internal database");

    // The list holds each system's folder and not its components, so the load has to build both
    // databases again from the MIF files.
    const std::string list = (dir_ / "two.con").string();
    answerFileDialog(list);
    app_->mainFrame()->routeCommand(cmd::kSaveConnectionList);
    app_->mainFrame()->routeCommand(cmd::kDisconnectAll);
    EXPECT_TRUE(app_->connections().empty());
    answerFileDialog(list);
    app_->mainFrame()->routeCommand(cmd::kLoadConnectionList);
    ASSERT_EQ(app_->connections().count(), 2u);
    EXPECT_EQ(internalNames(0), (std::vector<std::string>{"Lab Amp", "Lab Meter"}));
    EXPECT_EQ(internalNames(1), (std::vector<std::string>{"Lab Probe"}));
}

TEST_F(InstallWindows, TheInstallDialogsRulesAndAnInstallIntoBothDatabases) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    const std::string mif = writeMif((dir_ / "MixedCase").string(), "Lab.Meter.mif", "Lab Meter");
    // The flags start as the opposite of what is expected, so the test also fails when the handler
    // below never runs.
    struct Seen {
        bool localEnabled = true, browseEnabled = true, sameEnabled = true, remoteEnabled = false;
        std::string local, remote, remoteAfterTick, remoteAfterBrowse, title;
        bool tickClearedBySp = false;
    } seen;
    whenModalOpens([&](QWidget* dialog) {
        auto* local = child<QLineEdit>(dialog, "1024");
        auto* remote = child<QLineEdit>(dialog, "1025");
        auto* same = child<QCheckBox>(dialog, "1027");
        // The state is read before anything is clicked. The dialog opens for the Service Provider
        // alone, so just the remote path can be edited.
        seen.title = toBytes(dialog->windowTitle());
        seen.localEnabled = local->isEnabled();
        seen.browseEnabled = child<QPushButton>(dialog, "1028")->isEnabled();
        seen.sameEnabled = same->isEnabled();
        seen.remoteEnabled = remote->isEnabled();
        seen.local = toBytes(local->text());
        choose(dialog, "1022");  // both
        // Typing works only now that the choice of both databases has enabled the local path; a
        // disabled field would take no keys.
        QTest::keyClicks(local, fromBytes(mif));
        same->click();
        seen.remoteAfterTick = toBytes(remote->text());
        // Browse with the box ticked fills both paths.
        answerFileDialog(mif);
        // Emptied, so that the path read afterwards can come only from Browse and not from the
        // tick before.
        remote->clear();
        child<QPushButton>(dialog, "1028")->click();
        seen.remoteAfterBrowse = toBytes(remote->text());
        // OK does the installs before the dialog closes, and routeCommand below returns after
        // that.
        QTest::mouseClick(child<QPushButton>(dialog, "1029"), Qt::LeftButton);
    });
    app_->mainFrame()->routeCommand(cmd::kInstall);
    EXPECT_EQ(seen.title, "Install A Component");
    EXPECT_FALSE(seen.localEnabled);
    EXPECT_FALSE(seen.browseEnabled);
    EXPECT_FALSE(seen.sameEnabled);
    EXPECT_TRUE(seen.remoteEnabled);
    EXPECT_EQ(seen.local, "");
    EXPECT_EQ(seen.remoteAfterTick, mif);
    EXPECT_EQ(seen.remoteAfterBrowse, mif);
    // Browse remembers the folder of the file chosen, without the file's name.
    EXPECT_EQ(LastMifDirectory, (dir_ / "MixedCase").string());
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].text;

    // Both installs got the path with its own case; the wait box showed it in capitals.
    EXPECT_EQ(calls_.spPaths, std::vector<std::string>{mif});
    EXPECT_EQ(calls_.dbPaths, std::vector<std::string>{mif});
    // One box for each database, the Service Provider's first.
    ASSERT_EQ(installLines().size(), 2u);
    EXPECT_EQ(installLines()[0], "Installing A Component (lab)|" + platform::upperCopy(mif) + "|into the SP database");
    EXPECT_EQ(installLines()[1],
              "Installing A Component (lab)|" + platform::upperCopy(mif) + "|into the VELT internal database");
    EXPECT_EQ(internalNames(0), std::vector<std::string>{"Lab Meter"});
    // The new component is listed last, after the Service Provider's own.
    EXPECT_EQ(spNamesNow().back(), "Lab Meter");
    // The Service Provider install had the connection's browse cache read again before the
    // internal install aligned its id: the component is in both databases under one id.
    const std::vector<ComponentChoice> internal = linkedConnectionEngine().internalComponents(connectionOf(0), false);
    // Read through the connection that did the install and not through a new one, so the component
    // shows up only if that connection's cache was renewed.
    const std::vector<ComponentChoice> sp = linkedConnectionEngine().spComponents(connectionOf(0));
    ASSERT_EQ(internal.size(), 1u);
    ASSERT_FALSE(sp.empty());
    EXPECT_TRUE(internal[0].installed);
    EXPECT_EQ(sp.back().name, "Lab Meter");
    EXPECT_EQ(sp.back().id, internal[0].id);
}

TEST_F(InstallWindows, AMissingLocalFileKeepsTheDialogOpenAndAnOldTickNeverBlocksOk) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    const std::string mif = writeMif((dir_ / "m").string(), "meter.mif", "Lab Meter");
    // Starts at -1, which no count can be, so a handler that never ran is told apart from no
    // boxes.
    int boxesWhileOpen = -1;
    bool stillOpen = false;
    whenModalOpens([&](QWidget* dialog) {
        choose(dialog, "1021");  // the internal database
        QTest::keyClicks(child<QLineEdit>(dialog, "1024"), QStringLiteral("/no/such/file.mif"));
        QTest::mouseClick(child<QPushButton>(dialog, "1029"), Qt::LeftButton);
        // Counted while the dialog is still open, which shows that the box came from this OK and
        // not from a later step.
        boxesWhileOpen = static_cast<int>(boxes_.shown.size());
        stillOpen = dialog->isVisible();
        // Both with the box ticked, then back to the Service Provider alone: the tick goes with
        // the choice, and OK takes the remote path alone.
        choose(dialog, "1022");
        // The tick copies the local path, still the missing file, into the remote field. That is
        // why the remote field is cleared before the right path is typed.
        child<QCheckBox>(dialog, "1027")->click();
        choose(dialog, "1020");
        child<QLineEdit>(dialog, "1025")->clear();
        QTest::keyClicks(child<QLineEdit>(dialog, "1025"), fromBytes(mif));
        // The local field still names the missing file, so this OK succeeds only if the local path
        // is ignored for the Service Provider alone.
        QTest::mouseClick(child<QPushButton>(dialog, "1029"), Qt::LeftButton);
    });
    app_->mainFrame()->routeCommand(cmd::kInstall);
    EXPECT_EQ(boxesWhileOpen, 1);
    EXPECT_TRUE(stillOpen);
    ASSERT_GE(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Input Error");
    EXPECT_EQ(boxes_.shown[0].text, "The MIF file you specified does not exist!\nTry again");
    // Just the valid path reached the engine; the first OK was stopped before any install.
    EXPECT_EQ(calls_.spPaths, std::vector<std::string>{mif});
    EXPECT_TRUE(calls_.dbPaths.empty());
    // Still the one box from the first OK, so the second was accepted without a message.
    EXPECT_EQ(boxes_.shown.size(), 1u);
}

TEST_F(InstallWindows, AServiceProviderRefusalGivesOneBoxAndLeavesTheInternalDatabaseAlone) {
    startLinked();
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    const std::string mif = writeMif((dir_ / "m").string(), "meter.mif", "Lab Meter");
    sp_->setFault(0x4001, 0x20D, 1, 0);  // the next DmiAddComponent fails
    // Called directly and not through the dialog. The result is 1 for success and 0 for a refusal.
    EXPECT_EQ(InstallComponent(connectionOf(0), kInstallBoth, mif, mif), 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Component Installation Failed");
    EXPECT_EQ(boxes_.shown[0].text, engine().errorText(0x20D));
    // The Service Provider is asked first and its refusal ends the install, so the internal
    // database is never given the path. Otherwise the component would be in one database only.
    EXPECT_TRUE(calls_.dbPaths.empty());
    EXPECT_TRUE(internalNames(0).empty());
}

TEST_F(InstallWindows, UninstallFromBothThenAPartialOneThatARetryFinishes) {
    startLinked();
    labWithComponentsInBoth({"Lab Meter", "Lab Amp"});

    // "Both Databases" lists the components in both, never the Service Provider's own.
    std::vector<std::string> listed;
    whenModalOpens([&](QWidget* dialog) {
        choose(dialog, "1034");
        auto* components = child<QComboBox>(dialog, "1031");
        for (int i = 0; i < components->count(); ++i) listed.push_back(toBytes(components->itemText(i)));
        // Chosen by name, which leaves Lab Amp in both databases for the second half of the test.
        components->setCurrentIndex(components->findText(QStringLiteral("Lab Meter")));
        QTest::mouseClick(child<QPushButton>(dialog, "1"), Qt::LeftButton);
    });
    app_->mainFrame()->routeCommand(cmd::kUninstall);
    EXPECT_EQ(listed, (std::vector<std::string>{"Lab Meter", "Lab Amp"}));
    // The confirmation comes first, then one box for each database, the internal one before the
    // Service Provider's.
    ASSERT_EQ(boxes_.shown.size(), 3u);
    EXPECT_EQ(boxes_.shown[0].caption, "Confirm Component Uninstall");
    EXPECT_EQ(boxes_.shown[1].text, "Component successfully removed from the VELT database");
    EXPECT_EQ(boxes_.shown[2].text, "Component successfully removed from the SP database");
    EXPECT_EQ(internalNames(0), std::vector<std::string>{"Lab Amp"});
    EXPECT_EQ(spNamesNow().back(), "Lab Amp");

    // The Service Provider refuses once: the internal part is done, the dialog stays open on the
    // Service Provider's database with the component chosen, and OK again removes it there.
    SessionSettings.ConfirmUninstalls = 0;
    // The boxes of the first uninstall are dropped, so the counts and indexes below start again at
    // zero.
    boxes_.shown.clear();
    sp_->setFault(0x4004, 0x202, 1, 0);
    int choiceAfterFailure = -1;
    std::string chosenAfterFailure;
    bool closedAtLast = false;
    whenModalOpens([&](QWidget* dialog) {
        choose(dialog, "1034");
        QTest::mouseClick(child<QPushButton>(dialog, "1"), Qt::LeftButton);
        auto* uninstall = dynamic_cast<CUninstallComponentDlg*>(dialog);
        // Read between the two clicks on OK, because the second one closes the dialog.
        choiceAfterFailure = uninstall->choice();
        chosenAfterFailure = toBytes(child<QComboBox>(dialog, "1031")->currentText());
        QTest::mouseClick(child<QPushButton>(dialog, "1"), Qt::LeftButton);
        closedAtLast = !dialog->isVisible();
    });
    app_->mainFrame()->routeCommand(cmd::kUninstall);
    EXPECT_EQ(choiceAfterFailure, 0);
    EXPECT_EQ(chosenAfterFailure, "Lab Amp");
    EXPECT_TRUE(closedAtLast);
    // No confirmation this time: the internal removal, the refusal, then the removal on the retry.
    // A second message for the internal database would mean that the retry had started from the
    // beginning.
    ASSERT_EQ(boxes_.shown.size(), 3u);
    EXPECT_EQ(boxes_.shown[0].text, "Component successfully removed from the VELT database");
    EXPECT_EQ(boxes_.shown[1].caption, "Component Un-Install Failed");
    // Only the start is compared, as the component's id follows.
    EXPECT_EQ(boxes_.shown[1].text.rfind("Unable to remove component\nLab Amp (CID ", 0), 0u);
    EXPECT_EQ(boxes_.shown[2].text, "Component successfully removed from the SP database");
    EXPECT_TRUE(internalNames(0).empty());
    EXPECT_EQ(spNamesNow().size(), 1u);  // the Service Provider's own component alone
}

TEST_F(InstallWindows, AFailedInternalRemovalNeverAsksTheServiceProvider) {
    startLinked();
    labWithComponentsInBoth({"Lab Meter"});
    SessionSettings.ConfirmUninstalls = 0;
    // The internal removal now reports failure and leaves the component where it is, so it still
    // counts as being in both databases.
    calls_.failDbUninstall = true;
    bool stillOpen = false;
    int listedAfter = -1;
    int listedInternal = -1;
    whenModalOpens([&](QWidget* dialog) {
        choose(dialog, "1033");  // the internal database lists its components
        listedInternal = child<QComboBox>(dialog, "1031")->count();
        choose(dialog, "1034");
        QTest::mouseClick(child<QPushButton>(dialog, "1"), Qt::LeftButton);
        stillOpen = dialog->isVisible();
        listedAfter = child<QComboBox>(dialog, "1031")->count();
        // The failed uninstall leaves the dialog open, so it is closed here; routeCommand would
        // not return otherwise.
        dialog->close();
    });
    app_->mainFrame()->routeCommand(cmd::kUninstall);
    EXPECT_EQ(listedInternal, 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(listedAfter, 1);  // still in both databases
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Component Un-Install Failed");
    // The last 22 characters, the length of the expected ending. A text shorter than that would
    // make substr throw, because the position would wrap round.
    EXPECT_EQ(boxes_.shown[0].text.substr(boxes_.shown[0].text.size() - 22), "from the VELT database");
    // Asked once, with no second try after the failure.
    EXPECT_EQ(calls_.dbUninstalls.size(), 1u);
    EXPECT_TRUE(calls_.spUninstalls.empty());
}

// The internal database's "Readings" value (group 1, attribute 2, row 1) of the component.
std::uint32_t internalReadings(void* connection, std::uint32_t component) {
    DteRequestBlock block;
    // The block is initialised before its fields are set, so that the fields not named here have
    // defined values.
    DteInitRequestBlock(&block);
    block.connection = static_cast<DteConnection*>(connection);
    block.componentId = component;
    block.groupId = 1;
    block.attributeId = 2;
    block.row = 0;
    const DteValueRecord* value = DteDbGetAttributeValue(&block);
    // A missing value gives 0xFFFFFFFF, which differs from the 3 and 9 expected here, so it cannot
    // pass for a reading.
    return value && value->value ? value->value->value.counter : 0xFFFFFFFFu;
}

TEST_F(InstallWindows, AScanCopiesTheServiceProvidersValuesAndRefusesAComponentTheInternalDatabaseLacks) {
    startLinked();
    // The Service Provider's component counts 9 readings; the internal copy, from another file,
    // starts at 3.
    ConnectionEngine& eng = linkedConnectionEngine();
    void* setup = eng.openConnection("setup", "local", "ncalrpc");
    std::uint32_t status = 0;
    // The last argument is the number of readings in the file. The internal copy below leaves it
    // out and gets 3, so the two databases differ until the scan.
    ASSERT_NE(eng.spInstallComponent(writeMif((dir_ / "sp").string(), "c.mif", "Lab Meter", 9), setup, status), 0u);
    // Closed before lab connects, so that lab's own scan at the connect finds the component.
    eng.closeConnection(setup);
    ASSERT_NE(connectThroughTheDialog("lab"), 0u);
    // With alignment on, the internal copy takes the Service Provider's id. The scan needs this,
    // since it uses one id for both sides.
    engine().setAutoAlignment(1);
    ASSERT_EQ(InstallComponent(connectionOf(0), kInstallInternal, "", writeMif((dir_ / "db").string(), "c.mif", "Lab Meter")), 1);
    const std::vector<ComponentChoice> internal = eng.internalComponents(connectionOf(0), true);
    ASSERT_EQ(internal.size(), 1u);
    const std::uint32_t id = internal[0].id;
    // The value before the scan. Without this check, the 9 found at the end would not prove that
    // the scan had copied it.
    ASSERT_EQ(internalReadings(connectionOf(0), id), 3u);
    boxes_.shown.clear();

    bool okEnabled = false, stillOpenAfterRefusal = false, closedAfterScan = false;
    std::string systems;
    whenModalOpens([&](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), QStringLiteral("121"));
        okEnabled = child<QPushButton>(dialog, "1202")->isEnabled();
        systems = toBytes(child<QComboBox>(dialog, "1201")->currentText());
        // No component of the internal database has the id 42, so this OK has to be refused.
        QTest::keyClicks(child<QLineEdit>(dialog, "1200"), QStringLiteral("42"));
        QTest::mouseClick(child<QPushButton>(dialog, "1202"), Qt::LeftButton);
        stillOpenAfterRefusal = dialog->isVisible();
        // setText replaces the 42; typed keys would be added to it.
        child<QLineEdit>(dialog, "1200")->setText(QString::number(id));
        QTest::mouseClick(child<QPushButton>(dialog, "1202"), Qt::LeftButton);
        closedAfterScan = !dialog->isVisible();
        // If the scan failed the dialog is still open, and closing it lets routeCommand return so
        // that the checks can report the failure.
        if (dialog->isVisible()) dialog->close();
    });
    app_->mainFrame()->routeCommand(cmd::kScanComponent);
    EXPECT_TRUE(okEnabled);
    EXPECT_EQ(systems, "lab");
    EXPECT_TRUE(stillOpenAfterRefusal);
    EXPECT_TRUE(closedAfterScan);
    // The single box belongs to component 42; the scan that succeeded said nothing.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].caption, "Scan Failed");
    EXPECT_EQ(boxes_.shown[0].text, "VELT was unable to scan component 42");
    EXPECT_EQ(internalReadings(connectionOf(0), id), 9u);
    // Searched for in the whole record, because other wait boxes are recorded as well. The bar at
    // the end stands before an empty second line.
    EXPECT_TRUE(std::find(waitLines_.begin(), waitLines_.end(),
                          "Scanning Component|Scanning your selected Component into VELT' Internal database...|") !=
                waitLines_.end());
}

TEST_F(InstallWindows, WithoutASystemTheScanDialogsOkStaysDisabled) {
    startLinked();
    // The dialog is made but never run, so the button's state is the one its constructor gives it
    // when no system is connected.
    CScanComponentDlg dialog(app_->mainFrame());
    EXPECT_FALSE(child<QPushButton>(&dialog, "1202")->isEnabled());
}

}  // namespace
}  // namespace workbench::test
