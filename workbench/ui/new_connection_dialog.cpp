// The connection dialog's controls and rules.
#include "workbench/new_connection_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "workbench/connection_engine.h"
#include "workbench/shell_events.h"
#include "workbench/velt_app.h"

namespace workbench {
namespace {

constexpr unsigned kHelpContext = 505;

const char* const kMethodTexts[] = {
    "Use MIF and Expectation files from:",
    "Get schema from target system, use Expectation files from:",
    "Get schema and values from target system.",
    "Do not create an internal database for this system at this time.",
};

QLineEdit* namedEdit(const char* id, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    return edit;
}

}  // namespace

CNewConnectionDlg::CNewConnectionDlg(QWidget* parent) : CHelpDialog(parent, 114, kHelpContext) {
    setWindowTitle(QStringLiteral("Establish A New Connection"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Enter the system name, select the connection details, and specifiy how "
                                            "you want VELT to create its internal database for the system."),
                             this);
    intro->setObjectName(QStringLiteral("1209"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    name_ = namedEdit("1010", this);
    rpcTypes_ = new QComboBox(this);
    rpcTypes_->setObjectName(QStringLiteral("1011"));
    transports_ = new QComboBox(this);
    transports_->setObjectName(QStringLiteral("1012"));
    form->addRow(QStringLiteral("System Name:"), name_);
    form->addRow(QStringLiteral("RPC Type:"), rpcTypes_);
    form->addRow(QStringLiteral("Transport Type:"), transports_);
    layout->addLayout(form);

    auto* group = new QGroupBox(QStringLiteral("Internal Database Creation Method:"), this);
    group->setObjectName(QStringLiteral("1208"));
    auto* radios = new QVBoxLayout(group);
    methods_ = new QButtonGroup(this);
    dir0_ = namedEdit("1017", group);
    dir1_ = namedEdit("1018", group);
    for (int m = 0; m < 4; ++m) {
        auto* radio = new QRadioButton(QString::fromLatin1(kMethodTexts[m]), group);
        radio->setObjectName(QString::number(1013 + m));
        methods_->addButton(radio, m);
        radios->addWidget(radio);
        if (m == 0) radios->addWidget(dir0_);
        if (m == 1) radios->addWidget(dir1_);
        radio->setEnabled(m == 0);
    }
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("1"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    buttons->addButton(makeHelpButton(1019, QStringLiteral("Help")), QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);

    QObject::connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) { ok_->setEnabled(!t.isEmpty()); });
    QObject::connect(rpcTypes_, &QComboBox::activated, this, [this](int index) { fillTransports(index); });
    QObject::connect(methods_, &QButtonGroup::idClicked, this, [this](int m) { chooseMethod(m); });
    QObject::connect(ok_, &QPushButton::clicked, this, [this] {
        takeControls();
        accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: the RPC types with the first chosen, its transports; OK waits for a name.
    const std::vector<std::string> rpc = connectionEngine().rpcTypes();
    for (std::size_t i = 0; i < rpc.size(); ++i) rpcTypes_->addItem(fromBytes(rpc[i]), static_cast<int>(i));
    if (!rpc.empty()) {
        rpcTypes_->setCurrentIndex(0);
        fillTransports(0);
    }
    ok_->setEnabled(false);
    ok_->setDefault(true);
    methods_->button(0)->setChecked(true);
    chooseMethod(0);
}

void CNewConnectionDlg::fillTransports(int rpcIndex) {
    transports_->clear();
    if (rpcIndex < 0) return;
    const int entry = rpcTypes_->itemData(rpcIndex).toInt();
    for (const std::string& t : connectionEngine().transports(static_cast<std::size_t>(entry))) {
        transports_->addItem(fromBytes(t));
    }
    if (transports_->count() > 0) transports_->setCurrentIndex(0);
}

void CNewConnectionDlg::chooseMethod(int m) {
    method = m;
    dir0_->setEnabled(m == 0);
    dir1_->setEnabled(m == 1);
}

void CNewConnectionDlg::takeControls() {
    rpcType = rpcTypes_->currentIndex() >= 0 ? toBytes(rpcTypes_->currentText()) : std::string();
    transport = transports_->currentIndex() >= 0 ? toBytes(transports_->currentText()) : std::string();
    systemName = toBytes(name_->text());
    directory0 = toBytes(dir0_->text());
    directory1 = toBytes(dir1_->text());
    method = methods_->checkedId();
}

}  // namespace workbench
