// The agent's hidden Qt window: its status view and icon, the Exit command, the retry and watch
// timers, the stop boxes and the quit.
#include "agentui/agent_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTimerEvent>

#include <cstdio>

namespace agentui {

namespace {

// The length is passed along because a string_view need not end in a NUL.
QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The window's client area: the status lines.
class StatusView final : public QWidget {
public:
    explicit StatusView(QWidget* parent) : QWidget(parent)
    {
        // Without this the widget would not fill itself with the white set in its palette below.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics fm = painter.fontMetrics();
        const int lineHeight = fm.height() + fm.leading();
        const int indent = 5 * fm.averageCharWidth();
        // The lines are fetched anew at each paint and not stored, so a repaint shows the agent's
        // state of that moment.
        for (const agent::StatusLine& line : agent::AgentStatusLines()) {
            const QString text = latin1(line.text);
            int x = 0;
            switch (line.place) {
            // In a view 480 wide, a text of 200 starts at 140. A text wider than the view gets a
            // negative start and is cut at both sides.
            case agent::StatusLine::Place::Centre: x = (width() - fm.horizontalAdvance(text)) / 2; break;
            case agent::StatusLine::Place::Indent: x = indent; break;
            case agent::StatusLine::Place::Left: x = 0; break;
            }
            painter.drawText(x, line.line * lineHeight + fm.ascent(), text);
        }
    }
};

// The program's icon "ovicon": the adapter maker's initials on a card.
QIcon agentIcon()
{
    QPixmap pixmap(32, 32);
    // A new pixmap has undefined contents, so it is cleared before the card is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 70, 140));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 5, 30, 22), 3, 3);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(QRect(1, 5, 30, 22), Qt::AlignCenter, QStringLiteral("OV"));
    return QIcon(pixmap);
}

// On these platforms nobody can press OK, so a modal box would never return.
bool screenlessPlatform()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

constexpr int kDefaultWidth = 480;
constexpr int kDefaultHeight = 320;

}  // namespace

StopBoxHandler programStopBoxes()
{
    return [](const QString& caption, const QString& text) {
        // Written before the platform check, so the message appears even where no box can. Line
        // breaks become spaces to keep it on one line.
        std::fprintf(stderr, "ovagent: %s: %s\n", caption.toLatin1().constData(),
                     QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toLatin1().constData());
        if (screenlessPlatform()) return;
        QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
        box.setLocale(QLocale(QLocale::English));
        // Blocks in a nested event loop until the box is closed; timers of the window that are
        // still active fire meanwhile.
        box.exec();
    };
}

AgentWindow::AgentWindow(StopBoxHandler boxes, QWidget* parent)
    : QMainWindow(parent), boxes_(std::move(boxes))
{
    setObjectName(QString::fromLatin1(agent::kWindowClassName));
    setWindowTitle(QString::fromLatin1(agent::kWindowTitle));
    setWindowIcon(agentIcon());
    setCentralWidget(new StatusView(this));
    resize(kDefaultWidth, kDefaultHeight);
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&File"));
    exitAction_ = menu->addAction(QStringLiteral("E&xit"));
    // Exit takes the same way through AgentOnCommand as any command; the window does not close
    // itself here.
    connect(exitAction_, &QAction::triggered, this, [this] { agent::AgentOnCommand(*this, agent::kExitCommandId); });
}

AgentWindow::~AgentWindow()
{
    // Covers a window deleted without having been closed. The calls AgentOnDestroy makes back
    // still reach this class's methods, since its members are destroyed only after this body.
    if (!destroyed_) {
        destroyed_ = true;
        agent::AgentOnDestroy(*this);
    }
}

// Kept apart from the constructor because AgentOnCreate calls back into the window and may show a
// box or quit at once.
void AgentWindow::create() { agent::AgentOnCreate(*this); }

void AgentWindow::closeWindow()
{
    if (destroyed_) return;
    // Exit, the close event and the destructor all lead to the shut-down. Setting the flag first
    // lets only one of them run it, even if closing is asked for again from inside.
    destroyed_ = true;
    agent::AgentOnDestroy(*this);
    hide();
}

void AgentWindow::timerEvent(QTimerEvent* event)
{
    // Both timers arrive here and are told apart by id. A stopped QBasicTimer has id 0, which
    // matches no event.
    if (event->timerId() == timer_.timerId()) return agent::AgentOnTimer(*this);
    if (event->timerId() == watch_.timerId()) {
        watch_.stop();  // one tick; the watch sets its next period itself
        return agent::AgentOnWatch(*this);
    }
    QMainWindow::timerEvent(event);
}

void AgentWindow::closeEvent(QCloseEvent* event)
{
    // Does nothing if the window was already shut down; the event is accepted in either case.
    closeWindow();
    event->accept();
}

void AgentWindow::showStopBox(std::string_view caption, std::string_view text)
{
    // With no handler the message is dropped and the caller simply goes on.
    if (boxes_) boxes_(latin1(caption), latin1(text));
}

void AgentWindow::startRetryTimer(std::uint32_t periodMs) { timer_.start(static_cast<int>(periodMs), this); }

void AgentWindow::stopRetryTimer() { timer_.stop(); }

void AgentWindow::startWatchTimer(std::uint32_t periodMs) { watch_.start(static_cast<int>(periodMs), this); }

void AgentWindow::stopWatchTimer() { watch_.stop(); }

void AgentWindow::postQuit(int code)
{
    // QCoreApplication::exit has no effect while no event loop runs, as when create() fails before
    // it starts. The flag and code keep such a quit readable afterwards.
    quitPosted_ = true;
    exitCode_ = code;
    QCoreApplication::exit(code);
}

}  // namespace agentui
