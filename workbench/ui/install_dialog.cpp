// The install dialog's controls and rules.
#include "workbench/install_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/paths.h"
#include "workbench/connections.h"
#include "workbench/engine_facade.h"
#include "workbench/file_dialogs.h"
#include "workbench/install_component.h"
#include "workbench/main_frame.h"
#include "workbench/message_port.h"
#include "workbench/monitor_report.h"
#include "workbench/shell_events.h"
#include "workbench/velt_app.h"

namespace workbench {

// Lets the tester choose a system, a target database and the MIF paths, then starts the
// installation. The choice drives the dialog: setChoice clears and disables the path that the
// chosen database does not use, and the same-location box keeps the remote path equal to the local
// one. confirm() checks the local file before it accepts, and RunInstallDialog reads the accepted
// values, finds the connection and calls InstallComponent. The folder of the last file browsed is
// kept here between dialogs.
std::string LastMifDirectory;

namespace {

constexpr unsigned kHelpContext = 506;
// The order matters: a text's position is also its button id, and that id is passed to setChoice
// as the choice.
const char* const kChoiceTexts[] = {"Service Provider DB", "VELT Internal DB", "Both Databases"};

}  // namespace

// Builds the controls, connects them and only then fills in the opening state. A system index or
// choice that does not fit is replaced rather than refused.
CInstallComponentDlg::CInstallComponentDlg(QWidget* parent, int systemIndex, int choice)
    : CHelpDialog(parent, 102, kHelpContext), systemIndex_(systemIndex) {
    setWindowTitle(QStringLiteral("Install A Component"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Select the system and database you want to install the component in, and "
                                            "enter the fully qualified pathname of the component description (MIF) "
                                            "file."),
                             this);
    intro->setObjectName(QStringLiteral("1211"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    systems_ = new QComboBox(this);
    systems_->setObjectName(QStringLiteral("1023"));
    form->addRow(QStringLiteral("&System:"), systems_);
    auto* radios = new QHBoxLayout;
    choices_ = new QButtonGroup(this);
    for (int c = 0; c < 3; ++c) {
        auto* radio = new QRadioButton(QString::fromLatin1(kChoiceTexts[c]), this);
        // The object names run from 1020 to 1022, so choice 2 is the button named 1022.
        radio->setObjectName(QString::number(1020 + c));
        choices_->addButton(radio, c);
        radios->addWidget(radio);
    }
    auto* databaseLabel = new QLabel(QStringLiteral("&Database:"), this);
    databaseLabel->setObjectName(QStringLiteral("1210"));
    form->addRow(databaseLabel, radios);
    layout->addLayout(form);

    sameLocation_ = new QCheckBox(QStringLiteral("&MIF file exists in same location on both systems"), this);
    sameLocation_->setObjectName(QStringLiteral("1027"));
    layout->addWidget(sameLocation_);
    remote_ = new QLineEdit(this);
    remote_->setObjectName(QStringLiteral("1025"));
    local_ = new QLineEdit(this);
    local_->setObjectName(QStringLiteral("1024"));
    auto* remoteLabel = new QLabel(QStringLiteral("MIF to install in SP database (&Remote system):"), this);
    remoteLabel->setBuddy(remote_);
    auto* localLabel = new QLabel(QStringLiteral("MIF to install in VELT database (&Local system):"), this);
    localLabel->setBuddy(local_);
    layout->addWidget(remoteLabel);
    layout->addWidget(remote_);
    layout->addWidget(localLabel);
    auto* localRow = new QHBoxLayout;
    localRow->addWidget(local_);
    browse_ = makeButton(1028, QStringLiteral("&Browse..."));
    localRow->addWidget(browse_);
    layout->addLayout(localRow);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = makeButton(1029, QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(makeButton(2, QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    buttons->addButton(makeHelpButton(1026, QStringLiteral("Help")), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);

    // idClicked comes only from a click by the user, not from setChecked, which is why the
    // constructor calls setChoice itself at its end.
    QObject::connect(choices_, &QButtonGroup::idClicked, this, [this](int c) { setChoice(c); });
    QObject::connect(systems_, &QComboBox::activated, this, [this](int index) { systemIndex_ = index; });
    QObject::connect(sameLocation_, &QCheckBox::toggled, this, [this](bool on) { sameLocationToggled(on); });
    // textEdited is raised by typing but not by setText, so this copy covers typing only; browse()
    // and sameLocationToggled() copy the path themselves.
    QObject::connect(local_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (choice_ == kInstallBoth && sameLocation_->isChecked()) remote_->setText(text);
    });
    QObject::connect(browse_, &QPushButton::clicked, this, [this] { browse(); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Opening: the systems in list order, the one at the index chosen, the controls by choice.
    if (CVeltApp* app = CVeltApp::instance()) {
        for (const ConnectionEntry& entry : app->connections().entries()) {
            systems_->addItem(fromBytes(ConnectionSystemName(entry)));
        }
    }
    // An index past the end selects nothing: with no connections, index 0 fails 0 < 0 and becomes
    // -1, which RunInstallDialog later turns down.
    systems_->setCurrentIndex(systemIndex_ < systems_->count() ? systemIndex_ : -1);
    // A choice outside 0 to 2 falls back to 0, so one button is checked and checkedId() below
    // gives a valid choice.
    choices_->button(choice >= 0 && choice <= 2 ? choice : 0)->setChecked(true);
    setChoice(choices_->checkedId());
}

std::string CInstallComponentDlg::localPath() const { return toBytes(local_->text()); }
std::string CInstallComponentDlg::remotePath() const { return toBytes(remote_->text()); }

// Brings the fields in line with the choice. For kInstallSp the local path is emptied and disabled
// together with Browse; for kInstallInternal the remote path is; for kInstallBoth both stay as
// typed.
void CInstallComponentDlg::setChoice(int choice) {
    choice_ = choice;
    const bool toSp = choice != kInstallInternal;
    const bool toInternal = choice != kInstallSp;
    if (!toInternal) local_->clear();
    if (!toSp) remote_->clear();
    local_->setEnabled(toInternal);
    browse_->setEnabled(toInternal);
    remote_->setEnabled(toSp);
    // The box means something only with both databases; elsewhere it is cleared, so that a tick
    // left from before never asks for a local file that cannot be typed.
    if (choice != kInstallBoth) sameLocation_->setChecked(false);
    sameLocation_->setEnabled(choice == kInstallBoth);
}

// Ticking the box copies the local path over whatever the remote field held. Unticking changes
// nothing, so setChoice can clear the box without touching the paths.
void CInstallComponentDlg::sameLocationToggled(bool on) {
    if (on && choice_ == kInstallBoth) remote_->setText(local_->text());
}

void CInstallComponentDlg::browse() {
    FileDialogSpec spec;
    spec.title = "Select a Component to install";
    spec.filter = "MIF/BIF Files |*.mif;*.bif||";
    spec.defaultSuffix = "MIF";
    spec.mustExist = true;
    spec.directory = LastMifDirectory;
    const std::optional<std::string> chosen = chooseOpenFile(this, spec);
    // A cancelled file dialog leaves the paths and the remembered folder as they were.
    if (!chosen) return;
    local_->setText(fromBytes(*chosen));
    if (const std::string folder = directoryOf(*chosen); !folder.empty()) LastMifDirectory = folder;
    // setText does not raise textEdited, so the remote field would keep its old path without this
    // copy.
    if (sameLocation_->isChecked()) remote_->setText(local_->text());
}

// Only the local path is looked up on this machine; the remote one names a file on the other
// system. When the local file is missing the dialog stays open with the path selected for
// retyping.
void CInstallComponentDlg::confirm() {
    const bool needsLocal = choice_ != kInstallSp || sameLocation_->isChecked();
    if (needsLocal && !platform::fileExists(localPath())) {
        ShowWarningBox(this, "Input Error", "The MIF file you specified does not exist!\nTry again");
        local_->setFocus();
        local_->selectAll();
        return;
    }
    if (choice_ == kInstallBoth && sameLocation_->isChecked()) remote_->setText(local_->text());
    // Read again from the list, because the constructor may have selected nothing while
    // systemIndex_ still held the index it was given.
    systemIndex_ = systems_->currentIndex();
    accept();
}

// The three references are outputs only: the dialog opens on system 0 and the SP database whatever
// they hold. A result of 0 covers a cancelled dialog, no matching connection and a failed
// installation alike.
int RunInstallDialog(int& systemIndex, int& choice, std::string& installedPath) {
    CInstallComponentDlg dialog(mainFrame(), 0, kInstallSp);
    if (dialog.exec() != QDialog::Accepted) return 0;
    systemIndex = dialog.systemIndex();
    choice = dialog.choice();
    // An index of -1 must not reach the cast, where it would become a huge unsigned number.
    const ConnectionEntry* entry = systemIndex >= 0 ? FindConnection(static_cast<std::size_t>(systemIndex)) : nullptr;
    if (!entry) return 0;
    const int result = InstallComponent(entry->engineConnection, choice, dialog.remotePath(), dialog.localPath());
    // Set only on success. After an SP-only installation the path is empty, because setChoice
    // cleared the local field.
    if (result == 1) installedPath = dialog.localPath();
    return result;
}

}  // namespace workbench
