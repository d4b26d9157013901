// The monitor views on the screen: lines arriving from the engine, scroll bars, keys, painting,
// and the two kinds of monitor.
#include "workbench/monitor_view.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <optional>

#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "workbench/engine_facade.h"
#include "workbench/shell_events.h"

namespace workbench {
namespace {

constexpr unsigned kVeltString = 24785;
constexpr unsigned kEventMonitorName = 24579;
constexpr unsigned kEventsReport = 24580;
constexpr unsigned kTestMonitorName = 24581;
constexpr unsigned kTestInfoReport = 24582;
constexpr unsigned kEventChannel = 3;
constexpr unsigned kTestMonitorChannel = 4;

QEvent::Type linesWaitingEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::string monitorTitle(unsigned nameString) {
    return std::string(resources::loadString(kVeltString)) + " " + std::string(resources::loadString(nameString));
}

ScrollCode scrollCodeOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineBack;
        case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineForward;
        case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageBack;
        case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageForward;
        case QAbstractSlider::SliderToMinimum: return ScrollCode::ToStart;
        case QAbstractSlider::SliderToMaximum: return ScrollCode::ToEnd;
        case QAbstractSlider::SliderMove: return ScrollCode::ThumbTrack;
        default: return ScrollCode::EndScroll;
    }
}

}  // namespace

// ---- the engine's side -----------------------------------------------------------------------

void MonitorSink::push(std::string line) {
    if (queue_.push(std::move(line))) {
        ++wakeUps_;
        QCoreApplication::postEvent(target_, new QEvent(linesWaitingEventType()));
    }
}

bool MonitorSink::post(unsigned, ChannelPayload payload) {
    push(std::move(payload.line));
    return true;
}

void MonitorSink::send(unsigned, const std::string& line) { push(line); }

// ---- the canvas the lines are painted on -----------------------------------------------------

class MonitorCanvas final : public QWidget {
public:
    MonitorCanvas(CMonitorView* view, QWidget* parent) : QWidget(parent), view_(view) {
        setObjectName(QStringLiteral("monitorCanvas"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setFocusPolicy(Qt::ClickFocus);
        setFocusProxy(view);
    }

protected:
    void paintEvent(QPaintEvent*) override { view_->paintLines(this); }
    void resizeEvent(QResizeEvent*) override { view_->canvasResized(width(), height()); }
    void wheelEvent(QWheelEvent* e) override { QCoreApplication::sendEvent(view_->verticalBar(), e); }

private:
    CMonitorView* view_;
};

// ---- the view --------------------------------------------------------------------------------

CMonitorView::CMonitorView(ViewKind kind, QWidget* parent, unsigned channel, unsigned nameString,
                           unsigned reportNameString)
    : CView(kind, parent),
      channel_(channel),
      nameString_(nameString),
      reportNameString_(reportNameString),
      sink_(std::make_unique<MonitorSink>(this)) {
    setFocusPolicy(Qt::StrongFocus);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    canvas_ = new MonitorCanvas(this, this);
    vbar_ = new QScrollBar(Qt::Vertical, this);
    hbar_ = new QScrollBar(Qt::Horizontal, this);
    vbar_->setObjectName(QStringLiteral("verticalBar"));
    hbar_->setObjectName(QStringLiteral("horizontalBar"));
    vbar_->setFocusPolicy(Qt::NoFocus);
    hbar_->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(canvas_, 0, 0);
    grid->addWidget(vbar_, 0, 1);
    grid->addWidget(hbar_, 1, 0);
    QObject::connect(vbar_, &QScrollBar::actionTriggered, this, [this](int action) { onVerticalAction(action); });
    QObject::connect(hbar_, &QScrollBar::actionTriggered, this, [this](int action) { onHorizontalAction(action); });
    addCommands();
}

CMonitorView::~CMonitorView() {
    // No engine thread is inside the sink once the channel is given up.
    if (subscribed_) engine().unsubscribeChannel(channel_);
}

void CMonitorView::addCommands() {
    commands_.onCommand(cmd::kSaveReport, [this](unsigned) { SaveReport(); });
    commands_.onCommand(cmd::kSaveReportAs, [this](unsigned) { SaveReportAs(); });
    commands_.onCommand(cmd::kClearMonitor, [this](unsigned) { ClearLines(); });
    commands_.onCommand(cmd::kPrint, [this](unsigned) { Print(); });
    commands_.onCommand(cmd::kPrintPreview, [this](unsigned) { PrintPreview(); });
    commands_.onUpdate(cmd::kSaveReport, cmd::kPrintPreview, [this](CommandUpdate& u) { u.enable(!lines_.empty()); });
}

void CMonitorView::onInitialUpdate() {
    const QFontMetrics metrics(canvas_->font());
    lineHeight_ = metrics.height() + metrics.leading();
    charWidth_ = std::max(1, metrics.averageCharWidth());
    lines_.resize(canvas_->width(), canvas_->height(), lineHeight_, charWidth_);
    windowName_ = std::string(resources::loadString(nameString_));
    if (CChildFrame* f = frame()) f->setWindowTitle(fromBytes(windowName_));
    defaultReportName_ = std::string(resources::loadString(reportNameString_));
    subscribed_ = engine().subscribeChannel(channel_, sink_.get(), kWmUserPlusOne);
    updateBars();
}

void CMonitorView::AddLine(std::string text) {
    lines_.add(std::move(text));
    onUpdate(nullptr, 0);
}

void CMonitorView::takeQueuedLines() {
    std::vector<std::string> batch = sink_->queue().takeAll();
    if (batch.empty()) return;
    for (std::string& line : batch) lines_.add(std::move(line));
    onUpdate(nullptr, 0);
}

void CMonitorView::ClearLines() {
    lines_.clear();
    onUpdate(nullptr, 1);
}

void CMonitorView::onUpdate(CView*, long) {
    updateBars();
    canvas_->update();
}

void CMonitorView::updateBars() {
    const ScrollBarState v = lines_.verticalBar();
    const ScrollBarState h = lines_.horizontalBar();
    vbar_->setRange(0, v.maximum);
    vbar_->setValue(v.position);
    hbar_->setRange(0, h.maximum);
    hbar_->setValue(h.position);
}

void CMonitorView::canvasResized(int width, int height) {
    if (lineHeight_ <= 0) return;
    lines_.resize(width, height, lineHeight_, charWidth_);
    updateBars();
}

void CMonitorView::onVerticalAction(int action) {
    if (lines_.scrollVertically(scrollCodeOf(action), vbar_->sliderPosition())) canvas_->update();
    vbar_->setSliderPosition(lines_.verticalBar().position);
}

void CMonitorView::onHorizontalAction(int action) {
    if (lines_.scrollHorizontally(scrollCodeOf(action), hbar_->sliderPosition())) canvas_->update();
    hbar_->setSliderPosition(lines_.horizontalBar().position);
}

void CMonitorView::paintLines(QWidget* canvas) {
    QPainter painter(canvas);
    painter.fillRect(canvas->rect(), Qt::white);
    if (lines_.empty() || lineHeight_ <= 0) return;
    painter.setPen(Qt::black);
    const QFontMetrics metrics(canvas->font());
    const int x = -lines_.leftColumn() * charWidth_;
    int y = metrics.ascent();
    const std::size_t first = static_cast<std::size_t>(lines_.topLine());
    const std::size_t end = std::min(lines_.count(), first + static_cast<std::size_t>(lines_.linesPerPage()) + 1);
    for (std::size_t i = first; i < end; ++i, y += lineHeight_) painter.drawText(x, y, fromBytes(lines_.line(i)));
}

bool CMonitorView::event(QEvent* e) {
    if (e->type() == linesWaitingEventType()) {
        takeQueuedLines();
        return true;
    }
    return CView::event(e);
}

void CMonitorView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Control) ctrlDown_ = true;
    const bool control = ctrlDown_ || (e->modifiers() & Qt::ControlModifier);
    std::optional<MonitorKey> key;
    switch (e->key()) {
        case Qt::Key_PageUp: key = MonitorKey::PageUp; break;
        case Qt::Key_PageDown: key = MonitorKey::PageDown; break;
        case Qt::Key_Up: key = MonitorKey::Up; break;
        case Qt::Key_Down: key = MonitorKey::Down; break;
        case Qt::Key_Left: key = MonitorKey::Left; break;
        case Qt::Key_Right: key = MonitorKey::Right; break;
        case Qt::Key_Home: key = MonitorKey::Home; break;
        case Qt::Key_End: key = MonitorKey::End; break;
        default: break;
    }
    if (!key) {
        CView::keyPressEvent(e);
        return;
    }
    if (lines_.pressKey(*key, control)) onUpdate(nullptr, 0);
    e->accept();
}

void CMonitorView::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Control) ctrlDown_ = false;
    CView::keyReleaseEvent(e);
}

// ---- the two monitors ------------------------------------------------------------------------

CTestMonView::CTestMonView(QWidget* parent)
    : CMonitorView(ViewKind::TestMonitor, parent, kTestMonitorChannel, kTestMonitorName, kTestInfoReport) {}

std::string CTestMonView::reportTitle() const {
    static const std::string title = monitorTitle(kTestMonitorName);
    return title;
}

CEventMonView::CEventMonView(QWidget* parent)
    : CMonitorView(ViewKind::EventMonitor, parent, kEventChannel, kEventMonitorName, kEventsReport) {}

std::string CEventMonView::reportTitle() const {
    static const std::string title = monitorTitle(kEventMonitorName);
    return title;
}

void registerMonitorViews() {
    if (!hasViewFactory(ViewKind::TestMonitor)) {
        setViewFactory(ViewKind::TestMonitor, [](QWidget* parent) { return new CTestMonView(parent); });
    }
    if (!hasViewFactory(ViewKind::EventMonitor)) {
        setViewFactory(ViewKind::EventMonitor, [](QWidget* parent) { return new CEventMonView(parent); });
    }
}

}  // namespace workbench
