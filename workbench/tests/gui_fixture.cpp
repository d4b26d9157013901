// The window tests' offscreen workbench: the application, the fake engine, the scripted answers
// of modal dialogs and file dialogs, the event pump, and the profile in a fresh folder.
#include "gui_fixture.h"

#include "dialog_driver.h"
#include "read_file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cstdlib>

#include "workbench/documents.h"
#include "workbench/doc_view.h"
#include "workbench/main_frame.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_display_list.h"
#include "workbench/tel_session_ui.h"

namespace workbench::test {
namespace {

// Polls that are still waiting for their dialog; a test's end stops them.
std::vector<QPointer<QTimer>>& waitingPolls() {
    // QPointer, because a poll deletes itself once it has fired or given up. Its entry then turns
    // null, and deleting it at the test's end does nothing.
    static std::vector<QPointer<QTimer>> polls;
    return polls;
}

}  // namespace


void WorkbenchWindows::SetUpTestSuite() {
    // Called once for each test suite, but a process can hold only one QApplication, so later
    // suites use the first one.
    if (QApplication::instance()) return;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these have
    // to be static too.
    static int argc = 1;
    static char name[] = "workbench_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* qt = new QApplication(argc, argv);  // lives for the whole test program
    // Otherwise closing the main window in one test would ask the application to quit under the
    // tests after it.
    qt->setQuitOnLastWindowClosed(false);
}

void WorkbenchWindows::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string("velt2-gui-") + info->name() + "-XXXXXX")).string();
    // mkdtemp writes the folder's real name over the X's, so the string is passed as a writable
    // buffer and read back afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    // Only the path is set and no file is made. A test that needs settings writes them here before
    // it starts the application.
    profilePath_ = (dir_ / "config" / "velt2.ini").string();
    // The shell's globals outlive a test, so values left by the one before are reset here.
    resetShellGlobals();
    ClearTelDisplayList();
    setMessageBoxPort(&boxes_);
}

ModalDialogs::ModalDialogs() {
    // The timer has no parent and calls into this object, so the destructor has to delete it.
    timer_ = new QTimer;
    timer_->setInterval(5);
    QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
    timer_->start();
}

ModalDialogs::~ModalDialogs() {
    delete timer_;
    EXPECT_TRUE(actions_.empty()) << actions_.size() << " dialog(s) expected did not open";
}

void ModalDialogs::poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // last_ keeps a dialog that has had its action from taking the next one as well. It turns null
    // when that dialog is destroyed, so a new dialog at the same address still counts as new.
    if (dialog == last_.data() || actions_.empty()) {
        // A dialog left open by its action, or one nobody here answers (another helper may):
        // after a while it is ended, so that no test hangs.
        if (dialog != watched_.data()) {
            watched_ = dialog;
            stuckTicks_ = 0;
        }
        // 2000 ticks of 5 ms are about ten seconds.
        if (++stuckTicks_ > 2000) {
            ADD_FAILURE() << "dialog " << dialog->objectName().toStdString() << " stayed open";
            dialog->reject();
        }
        return;
    }
    last_ = dialog;
    seen_.push_back(dialog->objectName().toStdString());
    Action action = std::move(actions_.front());
    actions_.pop_front();
    // Run outside this timer's call, so that a dialog the action opens is answered too.
    QPointer<QDialog> target(dialog);
    // The dialog is also the timer's context, so the call is dropped if the dialog is destroyed
    // before it runs.
    QTimer::singleShot(0, dialog, [action, target] {
        if (target) action(target.data());
    });
}

void WorkbenchWindows::TearDown() {
    // The polls go first: their actions can refer to a test's local variables, which no longer
    // exist, and the event handling below could still fire them.
    for (QPointer<QTimer>& poll : waitingPolls()) delete poll.data();
    waitingPolls().clear();
    CloseTestDialogs();
    setTelWizardRunner(nullptr);
    // The application goes while the message box port is still set, so a box shown during its
    // shutdown still lands in boxes_.
    app_.reset();
    // Deferred deletes are sent explicitly, since processEvents alone does not carry them out
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    setMessageBoxPort(nullptr);
    for (ViewKind k : {ViewKind::TelList, ViewKind::TelDetail, ViewKind::Browser, ViewKind::BrowseDetail,
                       ViewKind::TestMonitor, ViewKind::EventMonitor}) {
        setViewFactory(k, nullptr);
    }
    // Comes last, when the application that could still write into the folder is gone.
    std::filesystem::remove_all(dir_);
}

void WorkbenchWindows::makeApp() {
    // The application is given a reference to the profile, so the profile is made first and has to
    // outlive it.
    profile_ = std::make_unique<IniProfile>(profilePath_);
    app_ = std::make_unique<CVeltApp>(*profile_, engine_);
}

void WorkbenchWindows::start() {
    makeApp();
    // A failed assertion returns from this helper only; the calling test is marked as failed but
    // goes on.
    ASSERT_TRUE(app_->InitInstance());
    pump();
}

void WorkbenchWindows::pump() {
    // Handling one message can post another or schedule a delete, so three rounds are run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void WorkbenchWindows::whenModalOpens(std::function<void(QWidget*)> action, std::function<bool(QWidget*)> wanted) {
    auto* poll = new QTimer(qApp);
    waitingPolls().emplace_back(poll);
    // Shared, because the handler holding it must be copyable and outlives this call.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, action = std::move(action), wanted = std::move(wanted)] {
        QWidget* dialog = QApplication::activeModalWidget();
        // A dialog that is not shown yet or not the one wanted counts as none, so the poll keeps
        // waiting for it. After ten seconds the poll ends without calling the action.
        if (dialog && (!dialog->isVisible() || (wanted && !wanted(dialog)))) dialog = nullptr;
        if (!dialog && waited->elapsed() < 10000) return;
        // The timer stops before the action runs, because the action can handle events itself and
        // a running timer would then call it a second time.
        poll->stop();
        poll->deleteLater();
        if (dialog) action(dialog);
    });
    poll->start(5);
}

void WorkbenchWindows::answerFileDialog(const std::string& path, OfferedFileDialog* offered,
                                        std::function<void()> answered) {
    whenModalOpens(
        [path, offered, answered = std::move(answered)](QWidget* w) {
            // Not null, because the condition given below lets only file dialogs through.
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // Read before chooseFile, which overwrites the name field.
            if (offered) {
                offered->title = toBytes(dialog->windowTitle());
                offered->filters = dialog->nameFilters();
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                offered->name = name ? toBytes(name->text()) : std::string();
            }
            chooseFile(dialog, path);
            if (answered) answered();
        },
        [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; });
}

bool WorkbenchWindows::pumpUntil(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    // The condition is tested before any event is handled, so one that already holds returns at
    // once. The short sleep leaves time to other threads.
    while (!condition()) {
        if (waited.elapsed() > 30000) return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

std::string WorkbenchWindows::readProfileFile() const { return readFile(profilePath_); }

}  // namespace workbench::test

// The font library keeps a cache for the life of the process; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
