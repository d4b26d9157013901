// The installer's main window: its banner and progress bar, the boxes the workers ask for, and
// the completion box.
#include "setup/installer_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "setup/setup_texts.h"

namespace setup {
namespace {

// The size is passed along, so the view needs no terminating null.
QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

const QColor kBackground(128, 128, 128);  // the stock gray brush
const QColor kDone(0, 0, 255);
const QColor kRemaining(255, 255, 255);

}  // namespace

void paintInstallerScene(QPainter& painter, int width, int height, int progress) {
    const int h = bannerHeight(width);
    // A window narrower than 30 pixels gives height 0 and gets no banner, as a font needs a
    // positive pixel size.
    if (h > 0) {
        QFont font(QStringLiteral("Times New Roman"));
        font.setStyleHint(QFont::Serif);
        font.setWeight(QFont::Normal);
        // The height is the character cell's (ascent and descent), as the window system took it.
        font.setPixelSize(h);
        const int cell = QFontMetrics(font).height();
        // Scales the font so that its cell comes out near h: with h = 40 and a cell of 46, the
        // size becomes 1600 / 46 = 34.
        if (cell > h) font.setPixelSize(std::max(1, h * h / cell));
        painter.save();
        painter.setFont(font);
        painter.setBackgroundMode(Qt::TransparentMode);
        const QString banner = latin1(kBanner);
        constexpr int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        // The black text goes first, shifted right and down by h / 7 (5 pixels for h = 40), so the
        // white text on top leaves it showing as a shadow.
        painter.setPen(Qt::black);
        painter.drawText(QRect(h / 7, h / 7, width, h * 2), flags, banner);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, width, h * 2), flags, banner);
        painter.restore();
    }
    const BarGeometry g = barGeometry(width, height, progress);
    // Both parts meet at g.split, so the two colours neither overlap nor leave a gap; at progress
    // 0 this one has no width.
    painter.fillRect(QRect(g.left, g.top, g.split - g.left, g.bottom - g.top), kDone);
    painter.fillRect(QRect(g.split, g.top, g.right - g.split, g.bottom - g.top), kRemaining);
}

QIcon setupIcon(SetupMode mode) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(mode == SetupMode::Install ? QColor(0, 0, 200) : QColor(200, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 30, 30);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    if (mode == SetupMode::Install) {
        p.drawLine(16, 7, 16, 23);  // an arrow into the system
        p.drawLine(9, 16, 16, 23);
        p.drawLine(23, 16, 16, 23);
    } else {
        p.drawLine(10, 10, 22, 22);  // a cross
        p.drawLine(22, 10, 10, 22);
    }
    // Painting must end before the icon takes the pixmap; the painter would otherwise stay active
    // on it until the return.
    p.end();
    return QIcon(pixmap);
}

// The flow receives this window as its port while the window is still being built; its constructor
// just keeps the reference. The boxes are held by reference too and must outlive the window.
InstallerWindow::InstallerWindow(SetupMode mode, SetupPlaces places, platform::Registry registry,
                                 MessageBoxPort& boxes)
    : QWidget(nullptr), boxes_(boxes), flow_(mode, std::move(places), std::move(registry), *this) {
    setWindowTitle(latin1(mode == SetupMode::Install ? kInstallTitle : kUninstallTitle));
    setWindowIcon(setupIcon(mode));
    // Qt then does not erase the background, so paintEvent has to fill the whole client area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 800 x 600 is assumed, which places the window at (100, 225) with a size of
    // 600 x 150.
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    setGeometry(normalPlacement(available.width(), available.height()));
    // Comes last because the file thread may call back into the window at once.
    flow_.start();
}

// Covers a window destroyed without being closed; after a close, shutDown returns at once.
InstallerWindow::~InstallerWindow() { shutDown(); }

QRect InstallerWindow::normalPlacement(int maximizedWidth, int maximizedHeight) {
    return QRect(maximizedWidth / 8, 3 * maximizedHeight / 8, 3 * maximizedWidth / 4, maximizedHeight / 4);
}

// The completion box is put off with a zero timer, because opening it here would run an event loop
// inside the paint.
void InstallerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    paintInstallerScene(painter, width(), height(), flow_.progress());
    painter.end();
    // The completion box follows the paint that showed the full bar, once.
    if (flow_.takeCompletion()) QTimer::singleShot(0, this, [this] { showCompletion(); });
}

// Joins the workers before finished is emitted, so a step under way delays the close until it
// ends.
void InstallerWindow::closeEvent(QCloseEvent* event) {
    shutDown();
    event->accept();
    emit finished();
}

void InstallerWindow::showCompletion() {
    const BoxIcon icon = flow_.failedFiles() == 0 ? BoxIcon::Information : BoxIcon::Error;
    boxes_.show(this, icon, flow_.completionText(), flow_.completionCaption());
    close();
}

void InstallerWindow::showFailure(const std::string& text, const std::string& caption) {
    // The texts are copied: a box still open when the window closes outlives the worker's call.
    callOnWindowThread([this, text, caption] { boxes_.show(this, BoxIcon::Error, text, caption); });
}

// Posts the repaint and returns, so the worker does not wait for the painting.
void InstallerWindow::progressChanged() {
    QMetaObject::invokeMethod(this, [this] { repaint(); }, Qt::QueuedConnection);
}

void InstallerWindow::filesHandled() {
    callOnWindowThread([this] {
        // Shows the four file steps before the registry thread can add the fifth.
        repaint();
        flow_.startRegistryStep();
    });
}

void InstallerWindow::callOnWindowThread(std::function<void()> fn) {
    // On the window's own thread, queueing and then waiting would block the thread that has to run
    // the call.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    // The queued call holds its own shares of both objects, as it can outlast this function once
    // the gate closes.
    const std::shared_ptr<Gate> gate = gate_;
    const auto done = std::make_shared<bool>(false);
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        if (gate->closed) return;
    }
    QMetaObject::invokeMethod(
        this,
        [gate, done, fn = std::move(fn)] {
            {
                std::lock_guard<std::mutex> lock(gate->mutex);
                // Checked again because the window may have closed between posting and running.
                if (gate->closed) return;
            }
            // Runs without the lock: fn may open a box, and closing the window from that box's
            // event loop makes shutDown lock the same mutex.
            fn();
            {
                std::lock_guard<std::mutex> lock(gate->mutex);
                *done = true;
            }
            gate->changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(gate->mutex);
    // Also wakes when the gate closes, even if fn is still running, so fn must not refer to the
    // worker's locals.
    gate->changed.wait(lock, [&] { return *done || gate->closed; });
}

void InstallerWindow::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    {
        std::lock_guard<std::mutex> lock(gate_->mutex);
        gate_->closed = true;
    }
    gate_->changed.notify_all();
    // Must follow the release above: a worker still waiting for this thread would never end, and
    // the join would hang.
    flow_.stop();
}

}  // namespace setup
