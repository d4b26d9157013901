/*
 * Builds the dialog and drives its two modes, of which one at a time may run. A button click
 * raises that mode's flag and hands a worker body to startWorker, which gives it the adapter, the
 * shared counts_ and this dialog as its view; a second click lowers the flag to ask for the end.
 * While the worker's timer runs, onTimer turns counts_ into label texts and a progress value. View
 * calls from the worker are queued, and Qt runs them on the dialog's thread in the order they were
 * posted.
 */
#include "diag/txrx_dlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "diag/adapter.h"
#include "diag/diag_app.h"
#include "platform/thread.h"

namespace diag {

namespace {

struct FieldTemplate {
    int id;
    const char* label;
};

constexpr FieldTemplate kTransmitFields[] = {
    {kFieldTxPackets, "Total Transmit Packet"}, {kFieldTxUnderflow, "Buffer Underflow"},
    {kFieldNoCarrier, "No Carrier"},           {kFieldTxErrorSummary, "Error Summary"},
    {kFieldTxTimeout, "Transmit Timeout"},      {kFieldCollisions, "Coolision Count"},
};
constexpr FieldTemplate kReceiveFields[] = {
    {kFieldRxPackets, "Total Receive Packet"}, {kFieldRxOverflow, "Buffer Overflow"},
    {kFieldCrcError, "CRC Error"},             {kFieldRxErrorSummary, "Error Summary"},
    {kFieldRxTimeout, "Receive Timeout"},      {kFieldCompareError, "String Compare Error"},
};

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CTxRxDlg::CTxRxDlg(CAdapter& adapter, MessageBoxPort& boxes, QWidget* parent)
    : QDialog(parent), adapter_(adapter), boxes_(boxes)
{
    setWindowTitle(QStringLiteral("Transmit And Receive"));
    // Each value label is entered in fields_ under its id, which is how setText and resetDisplay
    // find it later. It starts as "0", which suits the counters.
    auto makeField = [this](int id) {
        auto* value = new QLabel(QStringLiteral("0"), this);
        value->setObjectName(QStringLiteral("field%1").arg(id));
        value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        value->setMinimumWidth(110);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields_[id] = value;
        return value;
    };
    auto makeGroup = [&](const char* title, const auto& templates) {
        auto* group = new QGroupBox(QString::fromLatin1(title), this);
        auto* grid = new QGridLayout(group);
        int line = 0;
        for (const FieldTemplate& f : templates) {
            grid->addWidget(new QLabel(QString::fromLatin1(f.label), group), line, 0);
            grid->addWidget(makeField(f.id), line, 1);
            ++line;
        }
        return group;
    };
    auto* counters = new QHBoxLayout;
    counters->addWidget(makeGroup("Transmit", kTransmitFields));
    counters->addWidget(makeGroup("Receive", kReceiveFields));

    auto* addresses = new QGridLayout;
    addresses->addWidget(new QLabel(QStringLiteral("Source Address :"), this), 0, 0);
    addresses->addWidget(makeField(kFieldSource), 0, 1);
    addresses->addWidget(new QLabel(QStringLiteral("Destination Address :"), this), 1, 0);
    addresses->addWidget(makeField(kFieldDestination), 1, 1);
    addresses->addWidget(new QLabel(QStringLiteral("Tx Rate:"), this), 0, 2);
    addresses->addWidget(makeField(kFieldTxRate), 0, 3);
    addresses->addWidget(new QLabel(QStringLiteral("Rx Rate:"), this), 1, 2);
    addresses->addWidget(makeField(kFieldRxRate), 1, 3);
    // Addresses and rates have no value yet, so the "0" from makeField is taken off again.
    for (int id : {kFieldSource, kFieldDestination, kFieldTxRate, kFieldRxRate}) fields_[id]->clear();

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress%1").arg(kProgressRate));
    progress_->setTextVisible(false);

    auto* buttonRow = new QHBoxLayout;
    for (auto [id, text] : {std::pair{kButtonPingPong, "Begin Ping Pong Test"},
                            std::pair{kButtonEcho, "Echo Mode"}, std::pair{kButtonTxRxExit, "Exit"}}) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        // Push buttons in a QDialog are auto-default, so without this Enter could start or stop a
        // mode.
        button->setAutoDefault(false);
        buttons_[id] = button;
        buttonRow->addWidget(button);
    }
    connect(buttons_[kButtonPingPong], &QPushButton::clicked, this, &CTxRxDlg::onPingPong);
    connect(buttons_[kButtonEcho], &QPushButton::clicked, this, &CTxRxDlg::onEcho);
    connect(buttons_[kButtonTxRxExit], &QPushButton::clicked, this, &CTxRxDlg::onExit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(counters);
    layout->addLayout(addresses);
    layout->addWidget(progress_);
    layout->addLayout(buttonRow);

    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &CTxRxDlg::onTimer);
    // Comes last because it uses the labels and the progress bar made above.
    resetDisplay();
}

// Lowering the flags is the same request to stop that a second click makes. Calls the worker has
// queued but the event loop has not yet run are dropped by Qt along with the dialog.
CTxRxDlg::~CTxRxDlg()
{
    echoModeRunning() = false;
    pingPongRunning() = false;
    joinWorker();  // before any part of the dialog goes, so no worker call meets a dead object
}

bool CTxRxDlg::modeRunning() const { return echoModeRunning() || pingPongRunning(); }

void CTxRxDlg::joinWorker()
{
    if (worker_.joinable()) worker_.join();
}

void CTxRxDlg::resetDisplay()
{
    counts_.clear();
    // Each id in kTxRxCountFields needs a label from the constructor: operator[] would insert a
    // null pointer for an unknown id, and the call through it would crash.
    for (int id : kTxRxCountFields) fields_[id]->setText(QStringLiteral("0"));
    // Undoes the smaller range that a former ping-pong run may have set.
    progressMaximum_ = kProgressRange100;
    progress_->setRange(0, progressMaximum_);
    progress_->setValue(0);
}

void CTxRxDlg::showEvent(QShowEvent* event)
{
    // The figures of a finished run stay until the dialog is shown again or a mode starts.
    if (!modeRunning()) resetDisplay();
    QDialog::showEvent(event);
}

// Looks in both maps, so a worker can change a button's caption through setFieldText just as it
// changes a field. An id found in neither is ignored.
void CTxRxDlg::setText(int id, const QString& text)
{
    if (auto f = fields_.find(id); f != fields_.end()) f->second->setText(text);
    if (auto b = buttons_.find(id); b != buttons_.end()) b->second->setText(text);
}

void CTxRxDlg::warn(const char* text)
{
    BoxRequest box;
    box.text = text;
    box.caption = "Warning";
    box.icon = BoxIcon::Exclamation;
    boxes_.show(box);
}

bool CTxRxDlg::startWorker(void (*body)(CAdapter&, TxRxCounts&, TxRxView&))
{
    // Moving a new thread into a std::thread that is still joinable would call std::terminate, so
    // the former one is joined first; the dialog's thread waits here until it has ended.
    joinWorker();
    auto started = platform::startThread([this, body] { body(adapter_, counts_, *this); });
    // worker_ stays empty on failure, and the caller must take back its flag and button caption.
    if (!started) return false;
    worker_ = std::move(*started);
    return true;
}

void CTxRxDlg::onEcho()
{
    if (pingPongRunning()) return warn("Stop Ping Pong Mode");
    if (echoModeRunning()) {
        // This only asks the worker to end. The thread is joined later, by the call that
        // workerEnded queues or by the next startWorker.
        echoModeRunning() = false;
        return;
    }
    resetDisplay();
    setText(kButtonEcho, QStringLiteral("Stop"));
    echoModeRunning() = true;
    if (!startWorker(&EchoWorker)) {
        echoModeRunning() = false;
        setText(kButtonEcho, QStringLiteral("Echo Mode"));
    }
}

void CTxRxDlg::onPingPong()
{
    if (echoModeRunning()) return warn("Stop Echo Mode");
    if (pingPongRunning()) {
        pingPongRunning() = false;
        return;
    }
    pingPongRunning() = true;
    resetDisplay();
    setText(kButtonPingPong, QStringLiteral("Initialize"));
    // The calls below run on the dialog's thread, so no paint event is handled until they return;
    // repaint() draws the new caption at once.
    buttons_[kButtonPingPong]->repaint();
    adapter_.InitAdapter();
    if (!adapter_.WaitForLink()) {
        BoxRequest box;
        box.text = "The adapter link failure. \nCheck the connecttion of the adapter.\n";
        box.caption = "Link Error";
        box.icon = BoxIcon::Error;
        // The flag is still up while the box is open, so the dialog cannot be left until the user
        // has answered.
        boxes_.show(box);
        setText(kButtonPingPong, QStringLiteral("Begin Ping Pong Test"));
        pingPongRunning() = false;
        return;
    }
    setText(kButtonPingPong, QStringLiteral("Stop"));
    // The mask drops bit 0 and everything from bit 7 up before comparing: 10 and 11 both give 10
    // and select the smaller range, while 100 stays 100 and keeps the range set by resetDisplay.
    if ((adapter_.GetLinkState() & 0x7E) == 10) {
        progressMaximum_ = kProgressRange10;
        progress_->setRange(0, progressMaximum_);
    }
    if (!startWorker(&PingPongWorker)) {
        pingPongRunning() = false;
        setText(kButtonPingPong, QStringLiteral("Begin Ping Pong Test"));
    }
}

void CTxRxDlg::onExit()
{
    if (echoModeRunning()) return warn("Stop Echo Mode");
    if (pingPongRunning()) return warn("Stop Ping Pong Mode");
    accept();
}

void CTxRxDlg::reject()
{
    if (!modeRunning()) QDialog::reject();
}

void CTxRxDlg::closeEvent(QCloseEvent* event)
{
    // Refuses silently, as reject() does for Esc; only the Exit button explains with a box which
    // mode to stop.
    if (modeRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CTxRxDlg::onTimer()
{
    const TxRxTick tick = txRxTimerTick(counts_, adapter_, processClockMs(), progressMaximum_);
    for (const auto& [id, text] : tick.texts) setText(id, latin1(text));
    if (tick.progressChanged) progress_->setValue(tick.progress);
}

void CTxRxDlg::setFieldText(int id, const std::string& text)
{
    // The lambda holds its own copy of the text, since the worker's string may be gone when it
    // runs.
    QMetaObject::invokeMethod(this, [this, id, text] { setText(id, latin1(text)); }, Qt::QueuedConnection);
}

void CTxRxDlg::startTimer(std::uint32_t intervalMs)
{
    // A QTimer may be started and stopped only from the thread it lives in, hence the queued call
    // here and in stopTimer.
    QMetaObject::invokeMethod(this, [this, intervalMs] { timer_->start(static_cast<int>(intervalMs)); },
                              Qt::QueuedConnection);
}

void CTxRxDlg::stopTimer()
{
    QMetaObject::invokeMethod(this, [this] { timer_->stop(); }, Qt::QueuedConnection);
}

void CTxRxDlg::showNoEchoBox()
{
    // The worker does not wait for the box; it goes on as soon as the call is queued.
    QMetaObject::invokeMethod(this, [this] {
        BoxRequest box;
        box.text = "It must have the other computer runnig echo mode";
        box.caption = "No echo";
        box.icon = BoxIcon::Error;
        boxes_.show(box);
    }, Qt::QueuedConnection);
}

void CTxRxDlg::workerEnded()
{
    // Only the thread that ended is joined: a newer worker may have started meanwhile.
    const std::thread::id ended = std::this_thread::get_id();
    QMetaObject::invokeMethod(this, [this, ended] {
        if (worker_.joinable() && worker_.get_id() == ended) worker_.join();
        // Emitted even when startWorker or joinWorker has already joined the ended thread.
        emit workerFinished();
    }, Qt::QueuedConnection);
}

}  // namespace diag
