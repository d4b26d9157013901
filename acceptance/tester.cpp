// The tester's hands: menus, toolbar, dialogs and waits.
#include "tester.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

namespace acceptance {
namespace {

// kStuckTicks counts these looks (3000 x 10 ms = 30 s), so changing one constant means adjusting
// the other.
constexpr int kLookMs = 10;
constexpr int kStuckTicks = 3000;  // an answered window still waiting after 30 s

// Turns an action's text into what the user reads: "Cut && &Paste\tCtrl+V" loses the shortcut
// after the tab, then becomes "Cut & Paste". The doubled ampersand is parked as \x01 first, or
// removing the mnemonic marks would take it too.
QString plain(const QString& text) {
    QString t = text.section(QLatin1Char('\t'), 0, 0);
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return t;
}

std::string joined(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& p : path) out += (out.empty() ? "" : " > ") + p;
    return out;
}

QString describe(QWidget* w) {
    QString text = w->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(w)) text += QStringLiteral(": ") + box->text();
    return text + QStringLiteral(" (") + w->objectName() + QStringLiteral(")");
}

// Opens the menus along all but the last text; the actions of the last menu opened.
bool openMenus(QMainWindow* window, const std::vector<std::string>& path, QList<QAction*>& actions,
               std::size_t depth) {
    // A depth of 0 leaves the menu bar's own entries in `actions`, which is how items() lists the
    // menu titles for an empty path.
    actions = window->menuBar()->actions();
    for (std::size_t i = 0; i < depth; ++i) {
        QAction* found = nullptr;
        for (QAction* a : actions) {
            if (a->menu() && bytes(plain(a->text())) == path[i]) found = a;
        }
        if (!found) return false;
        QMenu* menu = found->menu();
        // The menu is never really shown, so the signal is sent by hand, and before its actions
        // are read, since handlers may add or disable some.
        emit menu->aboutToShow();  // what opening it does: the update rules and the lists it fills
        actions = menu->actions();
    }
    return true;
}

QAction* findItem(QMainWindow* window, const std::vector<std::string>& path) {
    QList<QAction*> actions;
    // The empty path is ruled out first because size() - 1 would wrap around. For {"File", "Open"}
    // the depth is 1: File is opened and Open is looked up among its actions.
    if (path.empty() || !openMenus(window, path, actions, path.size() - 1)) return nullptr;
    for (QAction* a : actions) {
        if (!a->isSeparator() && bytes(plain(a->text())) == path.back()) return a;
    }
    return nullptr;
}

}  // namespace

std::string bytes(const QString& text) { return text.toLatin1().toStdString(); }

// A modal dialog's exec() holds up the code that opened it but runs an event loop of its own, in
// which this timer still fires. That is how look() can answer a window while its opener waits.
Tester::Tester() {
    watch_ = new QTimer;
    QObject::connect(watch_, &QTimer::timeout, [this] { look(); });
    watch_->start(kLookMs);
}

Tester::~Tester() {
    // The timer goes first, so that look() cannot run again on a tester being destroyed. Whatever
    // is still queued then counts as a test failure.
    delete watch_;
    for (const Expected& e : answers_) ADD_FAILURE() << "the window \"" << e.what << "\" never opened";
}

// Answers are handed out strictly in the order queued, to whichever modal window appears next.
// `what` is used in failure messages only and does not select a window.
void Tester::expect(const std::string& what, Answer answer) { answers_.push_back({what, std::move(answer)}); }

// The answer runs later, so `text`, when given, must still point to a living string at that time.
// A wrong caption is reported but the button is clicked all the same, which lets the program go
// on.
void Tester::expectBox(const std::string& caption, QMessageBox::StandardButton button, std::string* text) {
    expect("message box " + caption, [caption, button, text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            ADD_FAILURE() << "expected the box \"" << caption << "\", saw " << bytes(describe(w));
            w->close();
            return;
        }
        EXPECT_EQ(bytes(box->windowTitle()), caption) << bytes(box->text());
        // The text is copied before the click, which may close the box and let its owner destroy
        // it.
        if (text) *text = bytes(box->text());
        if (QAbstractButton* b = box->button(button)) {
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            ADD_FAILURE() << "the box \"" << caption << "\" has no such button";
            box->close();
        }
    });
}

void Tester::expectFile(const std::string& path) {
    expect("file dialog for " + path, [path](QWidget* w) { chooseFile(w, path); });
}

// An answer leaves the queue when its window is seen, so true means that each expected window
// opened, not that each answer has finished.
bool Tester::allAnswered(int limitMs) {
    if (waitUntil([this] { return answers_.empty(); }, limitMs)) return true;
    ADD_FAILURE() << "still expected: " << answers_.front().what;
    return false;
}

void Tester::look() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    // The QPointers turn null when their window is destroyed, so a new window at the same address
    // is not taken for an old one.
    for (const QPointer<QWidget>& done : answered_) {
        if (done.data() != w) continue;
        // A window answered before: either one that stays while its answer works, or one
        // below another that closed. Only one that waits with nothing left to answer is stuck.
        if (surprise_.data() != w) {
            surprise_ = w;
            surpriseTicks_ = 0;
        }
        // While answers are still queued the ticks add up without a failure, because the window
        // may be waiting for the next expected one to open.
        if (++surpriseTicks_ > kStuckTicks && answers_.empty()) {
            ADD_FAILURE() << "the window " << bytes(describe(w)) << " stayed open";
            w->close();
        }
        return;
    }
    // Recorded before the answer runs; otherwise the next tick would spend a second answer on the
    // same window.
    answered_.emplace_back(w);
    if (answers_.empty()) {
        ADD_FAILURE() << "a window nobody expected opened: " << bytes(describe(w));
        QTimer::singleShot(0, w, [w] { w->close(); });
        return;
    }
    Expected next = std::move(answers_.front());
    // Taken off the queue now, so that a window opened by this answer gets the one after it.
    answers_.pop_front();
    QPointer<QWidget> target(w);
    // Answered outside this timer's call, so that the windows the answer opens are seen too.
    QTimer::singleShot(0, w, [target, next] {
        if (target) next.answer(target.data());
    });
}

bool Tester::choose(QMainWindow* window, const std::vector<std::string>& path) {
    QAction* item = findItem(window, path);
    if (!item) {
        ADD_FAILURE() << "no menu item " << joined(path);
        return false;
    }
    if (!item->isEnabled()) {
        ADD_FAILURE() << "the menu item " << joined(path) << " is disabled";
        return false;
    }
    // If the action runs a modal dialog, trigger() returns only after that closes, so its answer
    // must be queued before choose() is called.
    item->trigger();
    return true;
}

// A missing item gives false without a test failure, unlike in choose().
bool Tester::isEnabled(QMainWindow* window, const std::vector<std::string>& path) {
    QAction* item = findItem(window, path);
    return item && item->isEnabled();
}

std::vector<std::string> Tester::items(QMainWindow* window, const std::vector<std::string>& path) {
    std::vector<std::string> out;
    QList<QAction*> actions;
    // The whole path is opened here, not all but its last text: {"View"} lists what is in View.
    if (!openMenus(window, path, actions, path.size())) return out;
    for (QAction* a : actions) {
        if (!a->isSeparator()) out.push_back(bytes(plain(a->text())));
    }
    return out;
}

bool Tester::clickToolbar(QMainWindow* window, unsigned commandId) {
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        for (QAction* a : bar->actions()) {
            // The command id is what the action carries in data(); the first action with a
            // matching id decides the result.
            if (a->isSeparator() || a->data().toUInt() != commandId) continue;
            QWidget* button = bar->widgetForAction(a);
            if (!button || !a->isEnabled()) {
                ADD_FAILURE() << "the toolbar button " << commandId << " is missing or disabled";
                return false;
            }
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    ADD_FAILURE() << "no toolbar button " << commandId;
    return false;
}

bool Tester::pick(QComboBox* combo, const std::string& text) {
    if (!combo) return false;
    combo->setFocus();
    // Home selects the first item and each Down moves one on, so count() looks cover the list, and
    // the combo box gets the keys a user would press.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count(); ++i) {
        if (bytes(combo->currentText()) == text) return true;
        QTest::keyClick(combo, Qt::Key_Down);
    }
    ADD_FAILURE() << "no item \"" << text << "\" in the list " << bytes(combo->objectName());
    return false;
}

void Tester::chooseFile(QWidget* fileDialog, const std::string& path) {
    // Accepting may destroy the dialog, so it is held by a QPointer and tested again after each
    // step that can close it.
    QPointer<QFileDialog> dialog(qobject_cast<QFileDialog*>(fileDialog));
    if (!dialog) {
        ADD_FAILURE() << "expected a file dialog for " << path << ", saw " << bytes(describe(fileDialog));
        fileDialog->close();
        return;
    }
    const QString wanted = QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size()));
    // The dialog may still be reading its folder and ignore the first accept: tried again (a
    // guard of about ten seconds).
    for (int attempt = 0; dialog && dialog->isVisible() && attempt < 1000; ++attempt) {
        dialog->selectFile(wanted);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            name->setText(QFileInfo(wanted).fileName());
        }
        // QFileDialog::accept() is protected, while QDialog's is public; the call is virtual and
        // still runs the file dialog's own version.
        static_cast<QDialog*>(dialog.data())->accept();
        if (!dialog || !dialog->isVisible()) return;
        // Waiting runs the event loop, which the dialog needs to finish reading its folder.
        QTest::qWait(10);
    }
    if (dialog && dialog->isVisible()) {
        ADD_FAILURE() << "the file dialog did not take " << path;
        dialog->reject();
    }
}

bool Tester::press(QWidget* window, unsigned controlId) {
    // Controls are found by object name, which is the control id in decimal.
    auto* b = window->findChild<QAbstractButton*>(QString::number(controlId));
    if (!b || !b->isEnabled()) {
        ADD_FAILURE() << "no enabled button " << controlId << " in " << bytes(describe(window));
        return false;
    }
    // A check box or radio button takes clicks on its box and its text only, which may not
    // reach the middle of a wide control.
    const bool boxed = qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b);
    QTest::mouseClick(b, Qt::LeftButton, {}, boxed ? QPoint(6, b->height() / 2) : b->rect().center());
    return true;
}

bool Tester::tick(QWidget* window, unsigned controlId, bool on) {
    auto* box = window->findChild<QCheckBox*>(QString::number(controlId));
    if (!box) {
        ADD_FAILURE() << "no check box " << controlId << " in " << bytes(describe(window));
        return false;
    }
    // A click toggles, so it is sent only when the state differs. The state is read back
    // afterwards, in case the program refused the change.
    if (box->isChecked() != on && !press(window, controlId)) return false;
    EXPECT_EQ(box->isChecked(), on) << "check box " << controlId;
    return box->isChecked() == on;
}

bool Tester::type(QWidget* window, unsigned controlId, const std::string& text) {
    auto* e = window->findChild<QLineEdit*>(QString::number(controlId));
    if (!e || !e->isEnabled()) {
        ADD_FAILURE() << "no enabled edit field " << controlId << " in " << bytes(describe(window));
        return false;
    }
    e->setFocus();
    e->selectAll();
    // Deletes the selected old text explicitly, since an empty `text` sends no keys and would
    // otherwise leave it standing.
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}

// An edit field gives its content, another widget its "text" property. A missing control and one
// without such a property both give an empty string, with no failure reported.
std::string Tester::text(QWidget* window, unsigned controlId) {
    QWidget* w = window->findChild<QWidget*>(QString::number(controlId));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return bytes(e->text());
    if (w) return bytes(w->property("text").toString());
    return {};
}

bool Tester::waitUntil(const std::function<bool()>& condition, int limitMs) {
    // qWaitFor keeps processing events, which the dialogs and look() depend on; eventually()
    // sleeps instead and would hold them all up.
    return QTest::qWaitFor(condition, limitMs);
}

}  // namespace acceptance
