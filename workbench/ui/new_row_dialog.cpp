// Dialog 118, "Enter Attribute Values For New Row": the new row dialog's window over its model.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "workbench/shell_events.h"
#include "workbench/wizard_dialogs.h"

namespace workbench {
namespace {

constexpr unsigned kNewRowHelpContext = 503;
namespace nc = new_row_control;

}  // namespace

CNewRowDlg::CNewRowDlg(QWidget* parent, const DteRequestBlock& query, DmiAttributeValues* rowValues)
    : CHelpDialog(parent, 118, kNewRowHelpContext), model_(query, rowValues, static_cast<QWidget*>(this)) {
    setWindowTitle(QStringLiteral("Enter Attribute Values For New Row"));
    auto* layout = new QVBoxLayout(this);
    auto* instructions = new QLabel(
        QStringLiteral("Enter a value for each Attribute in the new row.  Use the \"Previous\" and \"Next\" buttons "
                       "to step through the attribute list."),
        this);
    instructions->setWordWrap(true);
    setControlId(instructions, 1225);
    layout->addWidget(instructions);
    label_ = new QLabel(this);
    setControlId(label_, 1181);
    layout->addWidget(label_);
    value_ = new QLineEdit(this);
    setControlId(value_, 1180);
    layout->addWidget(value_);
    auto* steps = new QHBoxLayout;
    previous_ = makeButton(nc::kPrevious, QStringLiteral("&Previous"));
    next_ = makeButton(nc::kNext, QStringLiteral("&Next"));
    steps->addWidget(previous_);
    steps->addWidget(next_);
    layout->addLayout(steps);
    auto* ending = new QHBoxLayout;
    ok_ = makeButton(nc::kOk, QStringLiteral("OK"));
    QPushButton* cancel = makeButton(2, QStringLiteral("Cancel"));
    ending->addWidget(ok_);
    ending->addWidget(cancel);
    ending->addWidget(makeHelpButton(1226, QStringLiteral("&Help")));
    layout->addLayout(ending);

    QObject::connect(next_, &QPushButton::clicked, this, [this] {
        model_.setValueText(toBytes(value_->text()));
        model_.next();
        refresh();
    });
    QObject::connect(previous_, &QPushButton::clicked, this, [this] {
        model_.setValueText(toBytes(value_->text()));
        model_.prev();
        refresh();
    });
    QObject::connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CNewRowDlg::showEvent(QShowEvent* e) {
    if (!initialised_) {
        initialised_ = true;
        model_.init();
        refresh();
    }
    CHelpDialog::showEvent(e);
}

void CNewRowDlg::onOk() {
    model_.setValueText(toBytes(value_->text()));
    if (model_.ok()) {
        accept();
        return;
    }
    refresh();
}

void CNewRowDlg::refresh() {
    label_->setText(fromBytes(model_.label()));
    value_->setText(fromBytes(model_.valueText()));
    previous_->setEnabled(model_.prevEnabled());
    next_->setEnabled(model_.nextEnabled());
    ok_->setEnabled(model_.okEnabled());
    next_->setDefault(model_.defaultButton() == nc::kNext);
    ok_->setDefault(model_.defaultButton() == nc::kOk);
    value_->setFocus();
    value_->selectAll();
}

}  // namespace workbench
