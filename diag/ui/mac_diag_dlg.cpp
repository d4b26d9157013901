// The "MAC Diagnostic" dialog: its rows, the button that starts the worker, and the refresh
// timer that shows the worker's texts and notices its end.
#include "diag/mac_diag_dlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "diag/adapter.h"
#include "platform/timing.h"
#include "platform/thread.h"

namespace diag {

namespace {

struct RowTemplate {
    int id;
    const char* label;
    const char* defaultText;
};

// Table order is display order. The default texts last until the first show, when showEvent clears
// them unless a test is running.
constexpr RowTemplate kRows[] = {
    {kRowEeprom, "EEPROM", "93Cx6"},
    {kRowRegister, "Internal Register", "CSR"},
    {kRowTxFifo, "Transmit FIFO", "Tx FIFO"},
    {kRowRxFifo, "Receive FIFO", "Rx FIFO"},
    {kRowLoopback, "Internal LoopBack", "Transmit error"},
    {kRowMacFunction, "MAC Function", "Mac"},
};

QString latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

CMacDiagDlg::CMacDiagDlg(CAdapter& adapter, QWidget* parent) : QDialog(parent), adapter_(adapter)
{
    setWindowTitle(QStringLiteral("MAC Diagnostic"));
    auto* grid = new QGridLayout;
    int line = 0;
    for (const RowTemplate& row : kRows) {
        grid->addWidget(new QLabel(QString::fromLatin1(row.label), this), line, 0);
        auto* value = new QLabel(QString::fromLatin1(row.defaultText), this);
        value->setObjectName(QStringLiteral("row%1").arg(row.id));
        value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        value->setMinimumWidth(160);
        grid->addWidget(value, line, 1);
        rows_[row.id] = value;
        ++line;
    }
    begin_ = new QPushButton(QStringLiteral("BeginTest"), this);
    begin_->setObjectName(QStringLiteral("button%1").arg(kButtonBegin));
    exit_ = new QPushButton(QStringLiteral("Exit"), this);
    exit_->setObjectName(QStringLiteral("button%1").arg(kButtonExit));
    begin_->setAutoDefault(false);
    exit_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(begin_);
    buttons->addWidget(exit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(begin_, &QPushButton::clicked, this, &CMacDiagDlg::onBeginTest);
    connect(exit_, &QPushButton::clicked, this, &CMacDiagDlg::onExit);
    refresh_ = new QTimer(this);
    connect(refresh_, &QTimer::timeout, this, &CMacDiagDlg::onRefresh);
}

CMacDiagDlg::~CMacDiagDlg()
{
    // The worker's lambda uses this and its members, so it must end before they are destroyed.
    if (worker_.joinable()) worker_.join();
    macTestRunning() = false;
}

bool CMacDiagDlg::testRunning() const { return macTestRunning().load(); }

void CMacDiagDlg::clearResults()
{
    for (auto& [id, label] : rows_) label->clear();
}

void CMacDiagDlg::showEvent(QShowEvent* event)
{
    if (!testRunning()) clearResults();
    QDialog::showEvent(event);
}

void CMacDiagDlg::onBeginTest()
{
    if (testRunning()) return;
    macTestRunning() = true;
    clearResults();
    begin_->setText(QStringLiteral("Testing.."));
    // Joined before workerDone_ is lowered, so the last worker's write of true cannot be taken for
    // the new one's.
    if (worker_.joinable()) worker_.join();
    workerDone_ = false;
    auto started = platform::startThread([this] {
        MacTestWorker(adapter_, *this);
        workerDone_ = true;
    });
    if (!started) {
        begin_->setText(QStringLiteral("BeginTest"));
        macTestRunning() = false;
        return;
    }
    worker_ = std::move(*started);
    refresh_->start(static_cast<int>(platform::timing().displayRefreshMs));
}

void CMacDiagDlg::onRefresh()
{
    // Read once, before the drain: if true, the worker has posted its last text and the drain
    // below shows it; a worker that ends after this read is handled on the next tick.
    const bool done = workerDone_.load();
    if (done && worker_.joinable()) worker_.join();
    applyPendingTexts();
    if (!done) return;
    refresh_->stop();
    begin_->setText(QStringLiteral("TestAgain"));
    macTestRunning() = false;
    emit testFinished();
}

void CMacDiagDlg::onExit()
{
    if (!testRunning()) accept();
}

void CMacDiagDlg::reject()
{
    if (!testRunning()) QDialog::reject();
}

void CMacDiagDlg::closeEvent(QCloseEvent* event)
{
    if (testRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CMacDiagDlg::setRowText(int row, const std::string& text)
{
    std::lock_guard lock(pendingMutex_);
    // A newer text for the same row replaces one not yet shown.
    pending_[row] = text;
}

void CMacDiagDlg::applyPendingTexts()
{
    std::map<int, std::string> texts;
    {
        // The swap keeps the lock short, so the worker need not wait while labels change.
        std::lock_guard lock(pendingMutex_);
        texts.swap(pending_);
    }
    for (const auto& [row, text] : texts) {
        const auto it = rows_.find(row);
        if (it != rows_.end()) it->second->setText(latin1(text));
    }
}

}  // namespace diag
