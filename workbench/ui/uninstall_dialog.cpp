// The uninstall dialog's controls and rules.
#include "workbench/uninstall_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "workbench/connection_engine.h"
#include "workbench/connections.h"
#include "workbench/engine_facade.h"
#include "workbench/install_component.h"
#include "workbench/message_port.h"
#include "workbench/please_wait.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/velt_app.h"

namespace workbench {
namespace {

constexpr unsigned kHelpContext = 507;
constexpr const char* kFailedCaption = "Component Un-Install Failed";
constexpr const char* kDoneCaption = "Operation Completed";
const char* const kChoiceTexts[] = {"Service Provider DB", "VELT Internal DB", "Both Databases"};

std::string unableText(const std::string& name, std::uint32_t id, const char* database) {
    return "Unable to remove component\n" + name + " (CID " + std::to_string(static_cast<std::int32_t>(id)) +
           ")\nfrom the " + database + " database";
}

// The engine call with the wait cursor, the windows painting meanwhile.
template <typename Call>
auto withWaitCursor(Call call) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    decltype(call()) result{};
    RunBlockingCall([&] { result = call(); });
    QApplication::restoreOverrideCursor();
    return result;
}

}  // namespace

CUninstallComponentDlg::CUninstallComponentDlg(QWidget* parent, int choice)
    : CHelpDialog(parent, 103, kHelpContext), choice_(choice) {
    setWindowTitle(QStringLiteral("Uninstall A Component..."));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    systems_ = new QComboBox(this);
    systems_->setObjectName(QStringLiteral("1030"));
    components_ = new QComboBox(this);
    components_->setObjectName(QStringLiteral("1031"));
    form->addRow(QStringLiteral("&System:"), systems_);
    form->addRow(QStringLiteral("&Component:"), components_);
    layout->addLayout(form);
    auto* group = new QGroupBox(QStringLiteral("&Which database? "), this);
    group->setObjectName(QStringLiteral("1207"));
    auto* radios = new QVBoxLayout(group);
    choices_ = new QButtonGroup(this);
    for (int c = 0; c < 3; ++c) {
        auto* radio = new QRadioButton(QString::fromLatin1(kChoiceTexts[c]), group);
        radio->setObjectName(QString::number(1032 + c));
        choices_->addButton(radio, c);
        radios->addWidget(radio);
    }
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
    buttons->addButton(makeHelpButton(1206, QStringLiteral("&Help")), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);

    QObject::connect(systems_, &QComboBox::activated, this, [this](int index) { chooseSystem(index); });
    QObject::connect(choices_, &QButtonGroup::idClicked, this, [this](int c) { setChoice(c); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Opening: centred over the parent; the systems with the first one chosen and its components.
    centreOnParent();
    choices_->button(choice_ >= 0 && choice_ <= 2 ? choice_ : 0)->setChecked(true);
    if (CVeltApp* app = CVeltApp::instance()) {
        for (const ConnectionEntry& entry : app->connections().entries()) {
            systems_->addItem(fromBytes(ConnectionSystemName(entry)), QVariant::fromValue(entry.engineConnection));
        }
    }
    if (systems_->count() > 0) {
        systems_->setCurrentIndex(0);
        chooseSystem(0);
    }
}

void CUninstallComponentDlg::chooseSystem(int index) {
    connection_ = index >= 0 ? systems_->itemData(index).value<void*>() : nullptr;
    fillComponents();
}

void CUninstallComponentDlg::setChoice(int choice) {
    choice_ = choice;
    fillComponents();
}

void CUninstallComponentDlg::fillComponents(std::uint32_t keepId) {
    components_->clear();
    if (!connection_) return;
    ConnectionEngine& eng = connectionEngine();
    void* connection = connection_;
    const int choice = choice_;
    std::vector<ComponentChoice> listed;
    RunBlockingCall([&] {
        listed = choice == kInstallSp ? eng.spComponents(connection)
                                      : eng.internalComponents(connection, choice == kInstallBoth);
    });
    for (const ComponentChoice& c : uninstallChoices(choice_, std::move(listed))) {
        components_->addItem(fromBytes(c.name), c.id);
    }
    const int kept = keepId ? components_->findData(keepId) : -1;
    components_->setCurrentIndex(kept >= 0 ? kept : (components_->count() > 0 ? 0 : -1));
}

void CUninstallComponentDlg::confirm() {
    if (components_->currentIndex() < 0) return;
    if (SessionSettings.ConfirmUninstalls &&
        !AskYesNo(this, "Confirm Component Uninstall", "Are you sure you want to remove the component?")) {
        return;
    }
    if (uninstallSelected() == 1) accept();
}

int CUninstallComponentDlg::uninstallSelected() {
    const std::uint32_t id = components_->currentData().toUInt();
    const std::string name = toBytes(components_->currentText());
    ConnectionEngine& eng = connectionEngine();
    void* connection = connection_;
    if (choice_ == kInstallInternal || choice_ == kInstallBoth) {
        if (!withWaitCursor([&] { return eng.dbUninstallComponent(id, connection); })) {
            ShowWarningBox(this, kFailedCaption, unableText(name, id, "VELT"));
            fillComponents(id);
            return 0;
        }
        ShowMessageBox(this, kDoneCaption, "Component successfully removed from the VELT database");
        if (choice_ == kInstallInternal) return 1;
    }
    if (choice_ == kInstallSp || choice_ == kInstallBoth) {
        const std::uint32_t status = withWaitCursor([&] { return eng.spUninstallComponent(id, connection); });
        if (status == 0) {
            ShowMessageBox(this, kDoneCaption, "Component successfully removed from the SP database");
            return 1;
        }
        ShowWarningBox(this, kFailedCaption, unableText(name, id, "SP"));
        // Of both, only the internal part is done: the lists show that, and the next OK asks
        // the Service Provider again.
        if (choice_ == kInstallBoth) {
            choice_ = kInstallSp;
            choices_->button(kInstallSp)->setChecked(true);
        }
        fillComponents(id);
        return 0;
    }
    return 1;
}

}  // namespace workbench
