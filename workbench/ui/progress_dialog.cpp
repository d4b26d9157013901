// Dialog 106, "TEL Execution Progress": the one modeless dialog that follows a run. The engine's
// progress channel reaches it as queued events on the window thread; it is subscribed from its
// creation until it closes, so no message reaches a closed dialog.
#include "workbench/submit_dialogs.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <limits>

#include "engine/dte.h"
#include "engine/dte_tel.h"
#include "resources/string_table.h"
#include "workbench/engine_facade.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"
#include "workbench/shell_support.h"
#include "workbench/tel_session_ui.h"
#include "workbench/velt_app.h"

namespace workbench {
namespace {

constexpr unsigned kControlHelpBase = 0x20000;
constexpr std::uint32_t kProgressChannel = 1;

QProgressBar* bar(QWidget* parent, unsigned id) {
    auto* b = new QProgressBar(parent);
    setControlId(b, id);
    b->setTextVisible(false);
    b->setRange(0, 0);
    b->setValue(0);
    b->setMinimumWidth(260);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLineEdit* readOnlyText(QWidget* parent, unsigned id) {
    auto* e = new QLineEdit(parent);
    setControlId(e, id);
    e->setReadOnly(true);
    return e;
}

// A count as a bar position: the bars take the whole 32-bit count.
int barValue(std::int64_t v) {
    if (v < 0) return 0;
    return v > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(v);
}

}  // namespace

unsigned progressMessage() { return registerMessage(resources::loadString(resources::sid::kProgressUpdateMsg)); }

CTelProgressDlg::CTelProgressDlg(QWidget* parent) : CHelpDialog(parent, 106, 0), sink_(this) {
    setWindowTitle(QStringLiteral("TEL Execution Progress"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);
    executed_ = bar(this, 1110);
    analysed_ = bar(this, 1111);
    auto* zero = new QLabel(QStringLiteral("0"), this);
    setControlId(zero, 1221);
    total_ = new QLabel(this);
    setControlId(total_, 1112);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    information_ = readOnlyText(this, 1114);
    error_ = readOnlyText(this, 1115);
    cancel_ = makeButton(1116, QStringLiteral("Cancel Test"));
    cancel_->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("Executed:"), this), 0, 0);
    grid->addWidget(executed_, 0, 1, 1, 2);
    grid->addWidget(zero, 1, 1, Qt::AlignLeft);
    grid->addWidget(total_, 1, 2, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("Analyzed:"), this), 2, 0);
    grid->addWidget(analysed_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Last Information Message:"), this), 3, 0, 1, 3);
    grid->addWidget(information_, 4, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Last Error Message:"), this), 5, 0, 1, 3);
    grid->addWidget(error_, 6, 0, 1, 3);
    grid->addWidget(cancel_, 7, 2, Qt::AlignRight);
    QObject::connect(cancel_, &QPushButton::clicked, this, [] { AbortTel(); });
    centreOnParent();
    message_ = progressMessage();
    if (message_ != 0) engine().subscribeChannel(kProgressChannel, &sink_, message_);
}

CTelProgressDlg::~CTelProgressDlg() { unsubscribe(); }

void CTelProgressDlg::unsubscribe() {
    if (message_ == 0) return;
    engine().unsubscribeChannel(kProgressChannel);
    message_ = 0;
}

void CTelProgressDlg::reset(DteHandle tel, std::uint32_t iterations) {
    std::uint32_t commands = 0;
    if (DteCountTelCommands(tel, &commands) != kDteSuccess) return;
    const std::uint64_t total = std::uint64_t{commands} * iterations;
    total_->setText(QString::number(total));
    executed_->setRange(0, barValue(static_cast<std::int64_t>(total)));
    executed_->setValue(0);
    analysed_->setRange(0, barValue(static_cast<std::int64_t>(total)));
    analysed_->setValue(0);
    information_->clear();
    error_->clear();
}

void CTelProgressDlg::enableCancelTest(bool running) { cancel_->setEnabled(running); }

QString CTelProgressDlg::totalText() const { return total_->text(); }
QString CTelProgressDlg::lastInformation() const { return information_->text(); }
QString CTelProgressDlg::lastError() const { return error_->text(); }

void CTelProgressDlg::onProgress(std::uint32_t kind, std::int64_t value) {
    switch (kind) {
        case 1: information_->setText(fromBytes(DteStatusText(static_cast<DteStatus>(value)))); break;
        case 2: error_->setText(fromBytes(DteStatusText(static_cast<DteStatus>(value)))); break;
        case 3: analysed_->setValue(std::min(barValue(value), analysed_->maximum())); break;
        case 4: executed_->setValue(std::min(barValue(value), executed_->maximum())); break;
        default: break;
    }
}

bool CTelProgressDlg::event(QEvent* e) {
    if (HoldWhileBlocked(this, e)) return true;
    if (e->type() == shellMessageEventType()) {
        auto* m = static_cast<ShellMessageEvent*>(e);
        if (message_ != 0 && m->message() == message_) onProgress(m->payload().wParam, m->payload().lParam);
        return true;
    }
    return CHelpDialog::event(e);
}

void CTelProgressDlg::closeEvent(QCloseEvent* e) {
    unsubscribe();  // before the window goes
    ForgetProgressDialog(this);
    e->accept();
}

void CTelProgressDlg::reject() { close(); }

void CTelProgressDlg::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        QWidget* focus = focusWidget();
        bool isNumber = false;
        const unsigned id = focus ? focus->objectName().toUInt(&isNumber) : 0;
        if (isNumber && (id == 1110 || id == 1111 || id == 1114 || id == 1115 || id == 1116)) {
            CVeltApp::showHelp(kControlHelpBase + id);
            e->accept();
            return;
        }
    }
    CHelpDialog::keyPressEvent(e);
}

}  // namespace workbench
