// Dialog 108, "Preferences": the session's option words, whether connections are restored at
// the next start, and the default data-file directory.
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "workbench/session_dialogs.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"

namespace workbench {
namespace {

constexpr unsigned kPreferencesHelpContext = 509;

QLineEdit* field(QWidget* parent, unsigned id) {
    auto* e = new QLineEdit(parent);
    setControlId(e, id);
    return e;
}

}  // namespace

PreferenceValues currentPreferences() {
    const SessionSettingWords& s = SessionSettings;
    PreferenceValues v;
    v.confirmUninstalls = s.ConfirmUninstalls != 0;
    v.confirmSessionClosure = s.ConfirmSessionClosure != 0;
    v.enableTestLogging = s.EnableTestLogging != 0;
    v.logToMonitor = s.LogResultsToMonitor != 0;
    v.logToFile = s.LogResultsToFile != 0;
    v.truncateLogFile = s.TruncateLogFile != 0;
    v.logVolatileData = s.LogVolatileData != 0;
    v.disableAutoAlignment = s.DisableAutoAlignment != 0;
    v.restoreConnections = RestoreConnections != 0;
    v.iterationCount = s.DefaultIterationCount;
    v.maxSimultaneous = s.DefaultMaxSimultaneous;
    v.dataDirectory = DataFileDirectory;
    return v;
}

void applyPreferences(const PreferenceValues& v) {
    SessionSettingWords& s = SessionSettings;
    s.ConfirmUninstalls = v.confirmUninstalls;
    s.ConfirmSessionClosure = v.confirmSessionClosure;
    s.EnableTestLogging = v.enableTestLogging;
    s.LogResultsToMonitor = v.logToMonitor;
    s.LogResultsToFile = v.logToFile;
    s.TruncateLogFile = v.truncateLogFile;
    s.LogVolatileData = v.logVolatileData;
    s.DisableAutoAlignment = v.disableAutoAlignment;
    RestoreConnections = v.restoreConnections;
    s.DefaultIterationCount = static_cast<std::uint16_t>(v.iterationCount);
    s.DefaultMaxSimultaneous = static_cast<std::uint16_t>(v.maxSimultaneous);
    DataFileDirectory = v.dataDirectory;
}

CPreferencesDlg::CPreferencesDlg(QWidget* parent) : CHelpDialog(parent, 108, kPreferencesHelpContext) {
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Use this panel to control how you want VELT to operate.  The selections "
                                            "you make here will be saved as part of the current session "
                                            "configuration."),
                             this);
    setControlId(intro, 1220);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    confirmUninstalls_ = check(1120, QStringLiteral("Confirm component &uninstalls"));
    confirmClosure_ = check(1121, QStringLiteral("Confirm &session closure"));
    enableLogging_ = check(1123, QStringLiteral("&Enable test data logging"));
    logToMonitor_ = check(1125, QStringLiteral("Log test results to Test Monitor &window"));
    logToFile_ = check(1126, QStringLiteral("Log test results to &File"));
    truncate_ = check(1129, QStringLiteral("&Truncate existing log file"));
    logVolatile_ = check(1124, QStringLiteral("Log &Volatile Data"));
    disableAlignment_ = check(1122, QStringLiteral("Disable auto component &alignment"));
    restoreConnections_ = check(1130, QStringLiteral("Restore &Connections on next invocation"));
    for (QCheckBox* c : {confirmUninstalls_, confirmClosure_, enableLogging_}) layout->addWidget(c);
    auto* indented = new QVBoxLayout;
    indented->setContentsMargins(20, 0, 0, 0);
    for (QCheckBox* c : {logToMonitor_, logToFile_, truncate_, logVolatile_}) indented->addWidget(c);
    layout->addLayout(indented);
    layout->addWidget(disableAlignment_);
    layout->addWidget(restoreConnections_);

    auto* form = new QFormLayout;
    iterations_ = field(this, 1127);
    maximum_ = field(this, 1128);
    directory_ = field(this, 1134);
    form->addRow(QStringLiteral("Default TEL &Iteration Count:"), iterations_);
    form->addRow(QStringLiteral("Default '&Max Simultaneous' Count:"), maximum_);
    auto* directoryRow = new QHBoxLayout;
    directoryRow->addWidget(directory_);
    QPushButton* browseButton = makeButton(1135, QStringLiteral("&Browse..."));
    directoryRow->addWidget(browseButton);
    form->addRow(QStringLiteral("Default &data file directory:"), directoryRow);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    QPushButton* ok = makeButton(1132, QStringLiteral("OK"));
    ok->setDefault(true);
    QPushButton* cancel = makeButton(1133, QStringLiteral("Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(makeHelpButton(1131, QStringLiteral("&Help")));
    layout->addLayout(buttons);

    QObject::connect(enableLogging_, &QCheckBox::clicked, this, [this] { followLoggingSwitch(); });
    QObject::connect(browseButton, &QPushButton::clicked, this, [this] { browse(); });
    QObject::connect(ok, &QPushButton::clicked, this, [this] { onOk(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QCheckBox* CPreferencesDlg::check(unsigned id, const QString& text) {
    auto* c = new QCheckBox(text, this);
    setControlId(c, id);
    return c;
}

void CPreferencesDlg::setValues(const PreferenceValues& v) {
    values_ = v;
    confirmUninstalls_->setChecked(v.confirmUninstalls);
    confirmClosure_->setChecked(v.confirmSessionClosure);
    enableLogging_->setChecked(v.enableTestLogging);
    logToMonitor_->setChecked(v.logToMonitor);
    logToFile_->setChecked(v.logToFile);
    truncate_->setChecked(v.truncateLogFile);
    logVolatile_->setChecked(v.logVolatileData);
    disableAlignment_->setChecked(v.disableAutoAlignment);
    restoreConnections_->setChecked(v.restoreConnections);
    iterations_->setText(QString::number(v.iterationCount));
    maximum_->setText(QString::number(v.maxSimultaneous));
    directory_->setText(fromBytes(v.dataDirectory));
    followLoggingSwitch();
}

void CPreferencesDlg::showEvent(QShowEvent* e) {
    centreOnParent();
    CHelpDialog::showEvent(e);
}

void CPreferencesDlg::followLoggingSwitch() {
    // The four logging options are greyed without test logging but keep their values.
    const bool on = enableLogging_->isChecked();
    for (QCheckBox* c : {logToMonitor_, logToFile_, truncate_, logVolatile_}) c->setEnabled(on);
}

void CPreferencesDlg::browse() {
    CSelectDirDlg chooser(this);
    if (chooser.exec() == QDialog::Accepted) directory_->setText(fromBytes(chooser.path()));
}

void CPreferencesDlg::onOk() {
    std::uint32_t count = 0, maximum = 0;
    if (!readCountField(iterations_, count) || !readCountField(maximum_, maximum)) return;
    values_.confirmUninstalls = confirmUninstalls_->isChecked();
    values_.confirmSessionClosure = confirmClosure_->isChecked();
    values_.enableTestLogging = enableLogging_->isChecked();
    values_.logToMonitor = logToMonitor_->isChecked();
    values_.logToFile = logToFile_->isChecked();
    values_.truncateLogFile = truncate_->isChecked();
    values_.logVolatileData = logVolatile_->isChecked();
    values_.disableAutoAlignment = disableAlignment_->isChecked();
    values_.restoreConnections = restoreConnections_->isChecked();
    values_.iterationCount = count;
    values_.maxSimultaneous = maximum;
    values_.dataDirectory = toBytes(directory_->text());
    accept();
}

}  // namespace workbench
