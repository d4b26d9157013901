// The please-wait box with its three lines and blink, and the blocking call that holds input
// events while the box goes on painting.
#include "workbench/please_wait.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "workbench/shell_events.h"

namespace workbench {
namespace {

// One blink for the whole program: a box opened while another is open takes it over.
struct BlinkState {
    QPointer<CPleaseWaitDlg> owner;
    bool shown = true;
};
BlinkState gBlink;

// Events held back while a blocking call runs (window thread only).
int gBlockingDepth = 0;
std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> gHeld;

void deliverHeldEvents() {
    // Emptied before posting, so the shared list is ready for new entries. Order of arrival is
    // kept.
    auto held = std::move(gHeld);
    gHeld.clear();
    for (auto& [target, event] : held) {
        // postEvent takes over the event. If the target has been destroyed, the event is freed
        // with the local list instead.
        if (target) QCoreApplication::postEvent(target.data(), event.release());
    }
}

QLabel* makeLine(const char* objectName, const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(300);
    return label;
}

}  // namespace

// A text without a line break goes to the middle line, "A\nB" fills the first two, and longer
// texts are cut at the first and last break: "A\nB\nC\nD" gives "A", "B\nC" and "D". The outputs
// must not be the same object as the input, as line1 is overwritten first.
void SplitPleaseWaitText(const std::string& text, std::string& line1, std::string& line2, std::string& line3) {
    const std::size_t first = text.find('\n');
    if (first == std::string::npos) {
        line1.clear();
        line2 = text;
        line3.clear();
        return;
    }
    const std::size_t last = text.rfind('\n');
    line1 = text.substr(0, first);
    if (first == last) {
        line2 = text.substr(first + 1);
        line3.clear();
    } else {
        line2 = text.substr(first + 1, last - first - 1);
        line3 = text.substr(last + 1);
    }
}

CPleaseWaitDlg::CPleaseWaitDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("110"));
    setModal(false);
    // The box deletes itself when closed, so it must be created with new and its pointer not used
    // after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    lines_[0] = makeLine("1160", "First Line", this);
    lines_[1] = makeLine("1161", "Second Line", this);
    lines_[2] = makeLine("1162", "Third Line", this);
    blink_ = makeLine("1163", "Please wait...", this);
    QFont bold = blink_->font();
    bold.setBold(true);
    blink_->setFont(bold);
    QSizePolicy keepRoom = blink_->sizePolicy();
    // The hidden label keeps its space; otherwise the layout would shift at each blink.
    keepRoom.setRetainSizeWhenHidden(true);
    blink_->setSizePolicy(keepRoom);
    for (QLabel* l : lines_) l->clear();
    for (QLabel* l : lines_) layout->addWidget(l);
    layout->addSpacing(8);
    layout->addWidget(blink_);
    setWindowTitle(QString());
    // Sized before it is moved, because centring uses the box's own rectangle.
    adjustSize();
    if (parent) {
        move(parent->geometry().center() - rect().center());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    show();
    // Takes the blinking from an older box, which does not get it back when this one closes.
    gBlink.owner = this;
    gBlink.shown = true;
    blink_->setVisible(true);
    timerId_ = startTimer(period_);
    repaint();
}

CPleaseWaitDlg::~CPleaseWaitDlg() {
    if (gBlink.owner == this) gBlink.owner = nullptr;
}

void CPleaseWaitDlg::SetCaption(const std::string& text) { setWindowTitle(fromBytes(text)); }

void CPleaseWaitDlg::SetLines(const std::string& line1, const std::string& line2, const std::string& line3) {
    lines_[0]->setText(fromBytes(line1));
    lines_[1]->setText(fromBytes(line2));
    lines_[2]->setText(fromBytes(line3));
    // Paints at once, so the text appears even if the caller goes on working without returning to
    // the event loop.
    repaint();
}

void CPleaseWaitDlg::SetText(const std::string& text) {
    std::string a, b, c;
    SplitPleaseWaitText(text, a, b, c);
    SetLines(a, b, c);
}

void CPleaseWaitDlg::SetBlinkPeriod(int milliseconds) {
    if (timerId_) killTimer(timerId_);
    period_ = milliseconds;
    timerId_ = startTimer(period_);
}

QString CPleaseWaitDlg::line(int index) const {
    return (index >= 0 && index < 3) ? lines_[index]->text() : QString();
}

void CPleaseWaitDlg::timerEvent(QTimerEvent* e) {
    if (e->timerId() != timerId_) {
        QDialog::timerEvent(e);
        return;
    }
    if (gBlink.owner.data() != this) return;  // another box has taken the blinking over
    gBlink.shown = !gBlink.shown;
    blink_->setVisible(gBlink.shown);
}

void CPleaseWaitDlg::closeEvent(QCloseEvent* e) {
    if (timerId_) killTimer(timerId_);
    timerId_ = 0;
    QDialog::closeEvent(e);
}

bool BlockingCallActive() { return gBlockingDepth > 0; }

// Returns true if the event was taken. Qt deletes the original after delivery, so a new event is
// stored, and the payload is moved out of the old one.
bool HoldWhileBlocked(QObject* target, QEvent* e) {
    if (gBlockingDepth == 0) return false;
    if (e->type() == shellMessageEventType()) {
        auto* m = static_cast<ShellMessageEvent*>(e);
        gHeld.emplace_back(target, std::make_unique<ShellMessageEvent>(m->message(), std::move(m->payload())));
        return true;
    }
    if (e->type() == commandEventType()) {
        gHeld.emplace_back(target, std::make_unique<CommandEvent>(static_cast<CommandEvent*>(e)->id()));
        return true;
    }
    return false;
}

// The call runs on a worker thread, so it must not touch widgets, and it must not throw, since an
// exception leaving a thread ends the program.
void RunBlockingCall(const std::function<void()>& call) {
    ++gBlockingDepth;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        call();
        // Set before quit is posted, so the waiting loop sees it when exec returns. An exec that
        // ends for another reason finds it false and starts again.
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    while (!done.load()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The worker still uses loop after setting done, so it must be finished before loop is
    // destroyed.
    worker.join();
    // With nested calls only the outermost one releases the held events.
    if (--gBlockingDepth == 0) deliverHeldEvents();
}

}  // namespace workbench
