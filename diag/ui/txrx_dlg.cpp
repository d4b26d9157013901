// The "Transmit And Receive" dialog: its fields, the echo and ping-pong workers it starts, and
// the timer that shows their counters, rates and progress.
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

namespace {

// The generation of the worker whose thread this is (0 on other threads).
thread_local unsigned tWorkerGeneration = 0;

}  // namespace

// The previous worker has been joined (its flag was clear, so it ended): its flags and texts can
// no longer overwrite those of the worker started now.
bool CTxRxDlg::startWorker(void (*body)(CAdapter&, TxRxCounts&, TxRxView&))
{
    joinWorker();
    const unsigned generation = ++workerGeneration_;
    auto started = platform::startThread([this, body, generation] {
        tWorkerGeneration = generation;
        body(adapter_, counts_, *this);
    });
    if (!started) return false;
    worker_ = std::move(*started);
    return true;
}

void CTxRxDlg::postFromWorker(std::function<void()> call)
{
    const unsigned generation = tWorkerGeneration;
    QMetaObject::invokeMethod(this, [this, generation, call = std::move(call)] {
        if (generation == workerGeneration_) call();
    }, Qt::QueuedConnection);
}

void CTxRxDlg::onEcho()
{
    if (pingPongRunning()) return warn("Stop Ping Pong Mode");
    if (echoModeRunning()) {
        echoModeRunning() = false;
        return;
    }
    joinWorker();  // a worker asked to stop ends before the flag is set again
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
    joinWorker();  // a worker asked to stop ends before the flag is set again
    pingPongRunning() = true;
    resetDisplay();
    setText(kButtonPingPong, QStringLiteral("Initialize"));
    buttons_[kButtonPingPong]->repaint();
    adapter_.InitAdapter();
    if (!adapter_.WaitForLink()) {
        BoxRequest box;
        box.text = "The adapter link failure. \nCheck the connecttion of the adapter.\n";
        box.caption = "Link Error";
        box.icon = BoxIcon::Error;
        boxes_.show(box);
        setText(kButtonPingPong, QStringLiteral("Begin Ping Pong Test"));
        pingPongRunning() = false;
        return;
    }
    setText(kButtonPingPong, QStringLiteral("Stop"));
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
    postFromWorker([this, id, text] { setText(id, latin1(text)); });
}

void CTxRxDlg::startTimer(std::uint32_t intervalMs)
{
    postFromWorker([this, intervalMs] { timer_->start(static_cast<int>(intervalMs)); });
}

void CTxRxDlg::stopTimer()
{
    postFromWorker([this] { timer_->stop(); });
}

void CTxRxDlg::showNoEchoBox()
{
    postFromWorker([this] {
        BoxRequest box;
        box.text = "It must have the other computer runnig echo mode";
        box.caption = "No echo";
        box.icon = BoxIcon::Error;
        boxes_.show(box);
    });
}

void CTxRxDlg::workerEnded()
{
    // The thread that ended is joined unless a newer worker has been started (which joined it).
    postFromWorker([this] {
        if (worker_.joinable()) worker_.join();
        emit workerFinished();
    });
}

}  // namespace diag
