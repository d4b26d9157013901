// The scan dialog's controls and rules.
#include "workbench/scan_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "workbench/connection_engine.h"
#include "workbench/connections.h"
#include "workbench/message_port.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"
#include "workbench/velt_app.h"

namespace workbench {
namespace {

// The component id as typed: an unsigned decimal number after any blanks, 0 when there is none;
// a number too large for 32 bits stays at the largest.
std::uint32_t typedComponentId(const std::string& text) {
    std::size_t i = text.find_first_not_of(" \t");
    std::uint64_t value = 0;
    for (; i != std::string::npos && i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[i] - '0'), 0xFFFFFFFFu);
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

CScanComponentDlg::CScanComponentDlg(QWidget* parent) : CHelpDialog(parent, 121, 0) {
    setWindowTitle(QStringLiteral("Scan A Component"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the system:"), this));
    systems_ = new QComboBox(this);
    setControlId(systems_, 1201);
    layout->addWidget(systems_);
    layout->addWidget(new QLabel(QStringLiteral("Enter the ComponentID of the\ncomponent you want to scan:"), this));
    componentId_ = new QLineEdit(this);
    setControlId(componentId_, 1200);
    layout->addWidget(componentId_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = makeButton(1202, QStringLiteral("OK"));
    ok_->setDefault(true);
    buttons->addButton(ok_, QDialogButtonBox::AcceptRole);
    buttons->addButton(makeButton(2, QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    QObject::connect(systems_, &QComboBox::activated, this, [this](int) { ok_->setEnabled(true); });
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { confirm(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Opening: the systems with the first one chosen; OK only when there is one.
    if (CVeltApp* app = CVeltApp::instance()) {
        for (const ConnectionEntry& entry : app->connections().entries()) {
            systems_->addItem(fromBytes(ConnectionSystemName(entry)), QVariant::fromValue(entry.engineConnection));
        }
    }
    if (systems_->count() > 0) systems_->setCurrentIndex(0);
    ok_->setEnabled(systems_->count() > 0);
}

void CScanComponentDlg::confirm() {
    if (systems_->currentIndex() < 0) return;
    const std::uint32_t id = typedComponentId(toBytes(componentId_->text()));
    void* connection = systems_->currentData().value<void*>();
    ConnectionEngine& eng = connectionEngine();
    auto* box = new CPleaseWaitDlg(this);
    box->SetCaption("Scanning Component");
    box->SetText("Scanning your selected Component into VELT' Internal database...");
    std::uint32_t status = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunBlockingCall([&] { status = eng.scanComponentValues(connection, id); });
    QApplication::restoreOverrideCursor();
    box->close();
    if (status == 0) {
        accept();
        return;
    }
    ShowWarningBox(this, "Scan Failed", "VELT was unable to scan component " + std::to_string(static_cast<std::int32_t>(id)));
}

}  // namespace workbench
