// Dialog 104, "Build A Test List": the wizard's window. The steps, lists and records are the
// model's; this window shows the model's screen and hands it the tester's input.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "workbench/main_frame.h"
#include "workbench/number_fields.h"
#include "workbench/shell_events.h"
#include "workbench/velt_app.h"
#include "workbench/wizard_dialogs.h"
#include "workbench/wizard_table.h"

namespace workbench {
namespace {

using namespace wizard_control;

constexpr unsigned kWizardHelpContext = 502;
constexpr unsigned kChoiceIds[6] = {1042, 1043, 1044, 1045, 1047, 1046};
const char* const kChoiceLabels[6] = {"System: ", "Command: ", "Component: ", "Group: ", "Row: ", "Attribute: "};

}  // namespace

CBuildTestListDlg::CBuildTestListDlg(QWidget* parent, WizardSource& source, DteHandle tel)
    : CHelpDialog(parent, 104, kWizardHelpContext), model_(source, tel) {
    setWindowTitle(QStringLiteral("Build A Test List"));
    auto* layout = new QVBoxLayout(this);
    title_ = label(1040);
    title_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    instructions_ = label(1041);
    auto* header = new QHBoxLayout;
    header->addWidget(title_);
    header->addWidget(instructions_, 1);
    layout->addLayout(header);
    auto* made = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        made->addWidget(new QLabel(QString::fromLatin1(kChoiceLabels[i]), this), i, 0);
        choices_[i] = label(kChoiceIds[i]);
        made->addWidget(choices_[i], i, 1);
    }
    layout->addLayout(made);
    listLabel_ = label(1048);
    layout->addWidget(listLabel_);
    choiceText_ = new QLineEdit(this);
    choiceText_->setObjectName(QStringLiteral("1049.text"));
    choiceText_->setReadOnly(true);
    layout->addWidget(choiceText_);
    list_ = new QListView(this);
    setControlId(list_, 1049);
    lines_ = new WizardLinesModel(this);
    list_->setModel(lines_);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(list_, 1);
    edit_ = new QLineEdit(this);
    setControlId(edit_, 1050);
    edit_->hide();
    layout->addWidget(edit_);

    auto* navigation = new QHBoxLayout;
    QPushButton* prev = button(kPrev, QStringLiteral("&Prev Step"));
    QPushButton* next = button(kNext, QStringLiteral("&Next Step"));
    QPushButton* done = button(kDoneButton, QStringLiteral("D&one"));
    QPushButton* addComp = button(kAddComp, QStringLiteral("Add &Comp"));
    QPushButton* addAttr = button(kAddAttr, QStringLiteral("Add &Attr"));
    QPushButton* addLang = button(kAddLang, QStringLiteral("Add &Lang"));
    for (QPushButton* b : {prev, next, done, addComp, addAttr, addLang}) navigation->addWidget(b);
    layout->addLayout(navigation);

    auto* optionBox = new QGroupBox(QStringLiteral("Command Options:"), this);
    setControlId(optionBox, 1219);
    auto* grid = new QGridLayout(optionBox);
    pragma_ = new QCheckBox(QStringLiteral("Get P&ragma"), optionBox);
    description_ = new QCheckBox(QStringLiteral("Get &Description"), optionBox);
    error_ = new QCheckBox(QStringLiteral("&Error"), optionBox);
    setControlId(pragma_, kPragma);
    setControlId(description_, kDescription);
    setControlId(error_, kError);
    grid->addWidget(pragma_, 0, 0);
    grid->addWidget(description_, 0, 1);
    grid->addWidget(error_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("&Set Mode:"), optionBox), 1, 0);
    auto* modes = new QButtonGroup(this);
    const char* modeNames[3] = {"Set", "Reserve", "Release"};
    for (int i = 0; i < 3; ++i) {
        setModes_[i] = new QRadioButton(QString::fromLatin1(modeNames[i]), optionBox);
        setControlId(setModes_[i], kSet + static_cast<unsigned>(i));
        modes->addButton(setModes_[i], i);
        grid->addWidget(setModes_[i], 1, i + 1);
    }
    setModes_[0]->setChecked(true);
    maxCount_ = new QLineEdit(optionBox);
    iterations_ = new QLineEdit(optionBox);
    setControlId(maxCount_, kMaxCount);
    setControlId(iterations_, kIterations);
    grid->addWidget(new QLabel(QStringLiteral("Ma&x Count"), optionBox), 2, 0);
    grid->addWidget(maxCount_, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("&Iteration Count"), optionBox), 2, 2);
    grid->addWidget(iterations_, 2, 3);
    layout->addWidget(optionBox);

    auto* ending = new QHBoxLayout;
    QPushButton* ok = button(kOk, QStringLiteral("OK"));
    QPushButton* cancel = button(1067, QStringLiteral("Cancel"));
    ending->addWidget(ok);
    ending->addWidget(cancel);
    ending->addWidget(makeHelpButton(1068, QStringLiteral("&Help")));
    layout->addLayout(ending);

    QObject::connect(next, &QPushButton::clicked, this, [this] { onNext(); });
    QObject::connect(list_, &QListView::activated, this, [this] { onNext(); });  // double click or Enter
    QObject::connect(prev, &QPushButton::clicked, this, [this] {
        model_.prev();
        refresh();
    });
    QObject::connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex& current, const QModelIndex&) {
        const int row = current.isValid() ? current.row() : -1;
        if (row >= 0 && choiceText_->isReadOnly()) choiceText_->setText(fromBytes(lines_->line(row)));
        model_.selectionChanged(row);
        button(kAddAttr, {})->setEnabled(model_.screen().enabled.count(kAddAttr) != 0);
    });
    QObject::connect(error_, &QCheckBox::clicked, this, [this](bool checked) {
        bool valid = true;
        model_.errorCheck(checked, options(valid));
        refresh();
    });
    QObject::connect(addComp, &QPushButton::clicked, this, [this] { onAddComp(); });
    QObject::connect(addAttr, &QPushButton::clicked, this, [this] {
        model_.addAttr(selectedLine(), toBytes(edit_->text()));
        refresh();
    });
    QObject::connect(addLang, &QPushButton::clicked, this, [this] {
        model_.addLang();
        refresh();
    });
    QObject::connect(done, &QPushButton::clicked, this, [this] { onDone(); });
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { onCancel(); });

    model_.start();
    refresh();
    resize(520, 560);
}

CBuildTestListDlg::~CBuildTestListDlg() = default;

QLabel* CBuildTestListDlg::label(unsigned id) {
    auto* l = new QLabel(this);
    setControlId(l, id);
    return l;
}

QPushButton* CBuildTestListDlg::button(unsigned id, const QString& text) {
    if (auto* existing = findChild<QPushButton*>(QString::number(id))) return existing;
    return makeButton(id, text);
}

bool WizardLinesModel::setLines(std::vector<std::string> lines) {
    if (lines == lines_) return false;
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
    return true;
}

int WizardLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant WizardLinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return fromBytes(lines_[static_cast<std::size_t>(index.row())]);
}

void CBuildTestListDlg::selectLine(int row) {
    if (row < 0 || row >= lines_->rowCount()) {
        list_->selectionModel()->clear();
        return;
    }
    list_->selectionModel()->setCurrentIndex(lines_->index(row), QItemSelectionModel::ClearAndSelect);
}

int CBuildTestListDlg::selectedLine() const {
    const QModelIndex current = list_->selectionModel()->currentIndex();
    return current.isValid() && list_->selectionModel()->isSelected(current) ? current.row() : -1;
}

void CBuildTestListDlg::showEvent(QShowEvent* e) {
    centreOnParent();
    CHelpDialog::showEvent(e);
}

WizardOptions CBuildTestListDlg::options(bool& valid) {
    WizardOptions o;
    o.getPragma = pragma_->isChecked();
    o.getDescription = description_->isChecked();
    o.error = error_->isChecked();
    o.errorLine = o.error ? selectedLine() : -1;
    for (int i = 0; i < 3; ++i) {
        if (setModes_[i]->isChecked()) o.setMode = static_cast<std::uint32_t>(i);
    }
    std::uint32_t iterations = 1;
    valid = readCountField(iterations_, iterations);
    o.iterations = static_cast<std::uint16_t>(iterations);
    if (valid && maxCount_->isEnabled()) {
        const NumberFieldCheck max = checkUnsignedField(toBytes(maxCount_->text()), 0, 0xFFFFFFFFu);
        if (!max.ok) {
            refuseField(maxCount_, max.message);
            valid = false;
        }
        o.maxCount = max.value;
    }
    return o;
}

void CBuildTestListDlg::refresh() {
    const WizardScreen& s = model_.screen();
    title_->setText(fromBytes(s.title));
    instructions_->setText(fromBytes(s.instructions));
    listLabel_->setText(fromBytes(s.listLabel));
    const std::string* made[6] = {&s.system, &s.command, &s.component, &s.group, &s.row, &s.attribute};
    for (int i = 0; i < 6; ++i) choices_[i]->setText(fromBytes(*made[i]));
    if (lines_->setLines(s.lines)) choiceText_->clear();  // new lines: nothing selected
    list_->setVisible(s.listShown);
    choiceText_->setVisible(s.listShown);
    choiceText_->setReadOnly(!s.listEditable);
    edit_->setVisible(s.editShown);
    if (s.editShown) {
        edit_->setMaxLength(s.editLimit ? static_cast<int>(s.editLimit) : 32767);
        edit_->setText(fromBytes(s.editText));
        edit_->setFocus();
        edit_->selectAll();
    }
    for (unsigned id : {kPrev, kNext, kAddComp, kAddAttr, kAddLang, kDoneButton, kOk}) {
        button(id, {})->setEnabled(s.enabled.count(id) != 0);
    }
    pragma_->setEnabled(s.enabled.count(kPragma) != 0);
    description_->setEnabled(s.enabled.count(kDescription) != 0);
    error_->setEnabled(s.enabled.count(kError) != 0);
    maxCount_->setEnabled(s.enabled.count(kMaxCount) != 0);
    for (int i = 0; i < 3; ++i) setModes_[i]->setEnabled(s.enabled.count(kSet + static_cast<unsigned>(i)) != 0);
    if (optionsReset_ != s.optionsReset) {
        optionsReset_ = s.optionsReset;
        iterations_->setText(QStringLiteral("1"));
        maxCount_->setText(QStringLiteral("0"));
        error_->setChecked(false);
        if (model_.currentStep() == wizard_step::kSystem) setModes_[0]->setChecked(true);
    }
    for (unsigned id : {kPrev, kNext, kAddComp, kAddAttr, kAddLang, kDoneButton, kOk}) {
        QPushButton* b = button(id, {});
        b->setDefault(id == s.defaultButton);
    }
}

void CBuildTestListDlg::onNext() {
    if (!button(kNext, {})->isEnabled()) return;
    const std::string text = toBytes(edit_->isVisible() ? edit_->text() : choiceText_->text());
    model_.next(selectedLine(), text);
    refresh();
}

void CBuildTestListDlg::onDone() {
    bool valid = true;
    const WizardOptions o = options(valid);
    if (!valid) return;
    model_.done(o);
    refresh();
}

void CBuildTestListDlg::onAddComp() {
    bool valid = true;
    const WizardOptions o = options(valid);
    if (!valid) return;
    model_.addComp(o);
    refresh();
}

void CBuildTestListDlg::onCancel() {
    if (model_.cancel()) reject();
}

bool runBuildTestListWizard(DteHandle tel) {
    CVeltApp* app = CVeltApp::instance();
    if (!app) return false;
    const std::unique_ptr<WizardSource> source = makeEngineWizardSource(app->connections(), askNewRowValuesWithDialog);
    CBuildTestListDlg dialog(mainFrame(), *source, tel);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace workbench
