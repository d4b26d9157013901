// Dialog 105, "Submit A Test Execution List": the run's iteration count, its maximum of
// simultaneous commands and whether results are logged.
#include "workbench/submit_dialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "workbench/shell_events.h"

namespace workbench {
namespace {

constexpr unsigned kSubmitHelpContext = 504;

QLineEdit* numberField(QWidget* parent, unsigned id) {
    auto* field = new QLineEdit(parent);
    setControlId(field, id);
    field->setMaxLength(10);
    return field;
}

}  // namespace

CSubmitTelDlg::CSubmitTelDlg(QWidget* parent) : CHelpDialog(parent, 105, kSubmitHelpContext) {
    setWindowTitle(QStringLiteral("Submit A Test Execution List"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    iterations_ = numberField(this, 1100);
    maximum_ = numberField(this, 1101);
    form->addRow(QStringLiteral("Iteration &Count:"), iterations_);
    form->addRow(QStringLiteral("Max &Simultaneous:"), maximum_);
    layout->addLayout(form);
    disableLogging_ = new QCheckBox(QStringLiteral("Disable Result Logging"), this);
    setControlId(disableLogging_, 1102);
    layout->addWidget(disableLogging_);
    auto* buttons = new QHBoxLayout;
    QPushButton* submit = makeButton(1103, QStringLiteral("Submit"));
    submit->setDefault(true);
    QPushButton* cancel = makeButton(1104, QStringLiteral("Cancel"));
    buttons->addWidget(submit);
    buttons->addWidget(cancel);
    buttons->addWidget(makeHelpButton(1105, QStringLiteral("Help")));
    layout->addLayout(buttons);
    QObject::connect(submit, &QPushButton::clicked, this, [this] { onSubmit(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSubmitTelDlg::setValues(const SubmitDialogValues& v) {
    values_ = v;
    iterations_->setText(QString::number(v.iterationCount));
    maximum_->setText(QString::number(v.maxSimultaneous));
    disableLogging_->setChecked(v.disableResultLogging);
}

void CSubmitTelDlg::showEvent(QShowEvent* e) {
    centreOnParent();
    CHelpDialog::showEvent(e);
}

void CSubmitTelDlg::onSubmit() {
    std::uint32_t count = 0, maximum = 0;
    if (!readCountField(iterations_, count) || !readCountField(maximum_, maximum)) return;
    values_.iterationCount = count;
    values_.maxSimultaneous = maximum;
    values_.disableResultLogging = disableLogging_->isChecked();
    accept();
}

}  // namespace workbench
