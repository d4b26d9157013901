// Dialog 104, "Build A Test List": the wizard's window over its model.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "workbench/shell_events.h"
#include "workbench/tel_session_ui.h"
#include "workbench/velt_app.h"
#include "workbench/wizard_dialogs.h"

namespace workbench {
namespace {

// Shows the state of a wizard model in one dialog and passes the tester's input back to it. Each
// action takes the same path: the widgets are read into an input record, the model performs the
// step, and the whole window is redrawn from the model's view. A flag raised during the redraw
// keeps the widgets' own signals from starting another action. The model is created when the
// dialog is first shown or first sent to a step, so the connections and the session handle must be
// set before that. At the end the dialog is registered as the runner that starts the wizard.
constexpr unsigned kWizardHelpContext = 502;
namespace wc = wizard_control;

}  // namespace

// ---- the choice list -------------------------------------------------------------------------

void WizardLinesModel::show(const std::vector<WizardLine>* lines) {
    // The lines are borrowed, not copied, so the vector has to stay alive while it is shown.
    // Swapping the pointer inside a reset makes the attached list drop its indexes into the old
    // lines.
    beginResetModel();
    lines_ = lines;
    endResetModel();
}

int WizardLinesModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent has no rows, and neither has a model without lines.
    return parent.isValid() || !lines_ ? 0 : static_cast<int>(lines_->size());
}

QVariant WizardLinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !lines_ || !index.isValid() || index.row() >= rowCount()) return {};
    return fromBytes((*lines_)[static_cast<std::size_t>(index.row())].text);
}

WizardChoiceList::WizardChoiceList(QWidget* parent) : QWidget(parent) {
    setControlId(this, 1049);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    text_ = new QLineEdit(this);
    text_->setReadOnly(true);
    list_ = new QListView(this);
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lines_ = new WizardLinesModel(this);
    list_->setModel(lines_);
    layout->addWidget(text_);
    layout->addWidget(list_);
}

int WizardChoiceList::selectedLine() const {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    // -1 stands for no selection, and selectLine() takes the same value to clear it.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void WizardChoiceList::selectLine(int line) {
    QItemSelectionModel* s = list_->selectionModel();
    // Any line outside the list clears the selection, and the text field above keeps its content.
    if (line < 0 || line >= lines_->rowCount()) {
        s->clearSelection();
        return;
    }
    const QModelIndex i = lines_->index(line);
    s->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(i);
}

// ---- the dialog ------------------------------------------------------------------------------

CBuildTestListDlg::CBuildTestListDlg(QWidget* parent) : CHelpDialog(parent, 104, kWizardHelpContext) {
    setWindowTitle(QStringLiteral("Build A Test List"));
    build();
}

CBuildTestListDlg::~CBuildTestListDlg() = default;

QPushButton* CBuildTestListDlg::button(unsigned id, const QString& text) {
    QPushButton* b = makeButton(id, text);
    // Buttons entered in this map are enabled and disabled by refresh(), and their clicks are
    // connected through it.
    controls_[id] = b;
    return b;
}

void CBuildTestListDlg::build() {
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    setControlId(title_, 1040);
    title_->setAlignment(Qt::AlignRight);
    instructions_ = new QLabel(this);
    setControlId(instructions_, 1041);
    auto* heading = new QHBoxLayout;
    heading->addWidget(instructions_, 1);
    heading->addWidget(title_);
    layout->addLayout(heading);

    auto* chosen = new QGridLayout;
    // The order here is the order on screen, which is why 1047 stands before 1046. The labels are
    // found again by id in refresh().
    const std::pair<int, const char*> texts[] = {{1042, "System: "}, {1043, "Command: "}, {1044, "Component: "},
                                                 {1045, "Group: "},  {1047, "Row: "},     {1046, "Attribute: "}};
    int row = 0;
    for (const auto& [id, label] : texts) {
        chosen->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        auto* value = new QLabel(this);
        setControlId(value, static_cast<unsigned>(id));
        chosen->addWidget(value, row, 1);
        texts_[id] = value;
        ++row;
    }
    chosen->setColumnStretch(1, 1);
    layout->addLayout(chosen);

    listLabel_ = new QLabel(this);
    setControlId(listLabel_, 1048);
    layout->addWidget(listLabel_);
    choices_ = new WizardChoiceList(this);
    edit_ = new QLineEdit(this);
    setControlId(edit_, 1050);
    // Hidden until refresh() learns from the model whether a step wants the list or this field.
    edit_->hide();
    layout->addWidget(choices_, 1);
    layout->addWidget(edit_);

    auto* navigation = new QHBoxLayout;
    navigation->addWidget(button(wc::kPrev, QStringLiteral("&Prev Step")));
    navigation->addWidget(button(wc::kNext, QStringLiteral("&Next Step")));
    navigation->addWidget(button(wc::kDone, QStringLiteral("D&one")));
    navigation->addWidget(button(wc::kAddComp, QStringLiteral("Add &Comp")));
    navigation->addWidget(button(wc::kAddAttr, QStringLiteral("Add &Attr")));
    navigation->addWidget(button(wc::kAddLang, QStringLiteral("Add &Lang")));
    layout->addLayout(navigation);

    auto* options = new QGroupBox(QStringLiteral("Command Options:"), this);
    setControlId(options, 1219);
    auto* grid = new QGridLayout(options);
    pragma_ = new QCheckBox(QStringLiteral("Get P&ragma"), options);
    description_ = new QCheckBox(QStringLiteral("Get &Description"), options);
    error_ = new QCheckBox(QStringLiteral("&Error"), options);
    setControlId(pragma_, wc::kGetPragma);
    setControlId(description_, wc::kGetDescription);
    setControlId(error_, wc::kError);
    controls_[wc::kGetPragma] = pragma_;
    controls_[wc::kGetDescription] = description_;
    controls_[wc::kError] = error_;
    grid->addWidget(pragma_, 0, 0);
    grid->addWidget(description_, 1, 0);
    grid->addWidget(error_, 2, 0);
    auto* modeLabel = new QLabel(QStringLiteral("&Set Mode:"), options);
    grid->addWidget(modeLabel, 0, 1);
    auto* modes = new QButtonGroup(this);
    const char* modeNames[] = {"Set", "Reserve", "Release"};
    for (int i = 0; i < 3; ++i) {
        setModes_[i] = new QRadioButton(QString::fromLatin1(modeNames[i]), options);
        // The three ids must follow one another from kSet. The index is also the mode number that
        // input() reports, so Release is 2.
        setControlId(setModes_[i], wc::kSet + static_cast<unsigned>(i));
        controls_[wc::kSet + static_cast<unsigned>(i)] = setModes_[i];
        modes->addButton(setModes_[i], i);
        grid->addWidget(setModes_[i], i + 1, 1);
    }
    // One button is checked from the start, so input() finds a mode even before the first choice.
    setModes_[0]->setChecked(true);
    modeLabel->setBuddy(setModes_[0]);
    // Options that do not apply stay readable while disabled.
    options->setStyleSheet(QStringLiteral("QCheckBox:disabled, QRadioButton:disabled { color: rgb(96, 96, 96); }"));
    // The two count fields are not buttons and so stay out of controls_; refresh() sets their
    // state separately.
    maxCount_ = new QLineEdit(options);
    iterationCount_ = new QLineEdit(options);
    setControlId(maxCount_, wc::kMaxCount);
    setControlId(iterationCount_, wc::kIterationCount);
    auto* maxLabel = new QLabel(QStringLiteral("Ma&x Count"), options);
    maxLabel->setBuddy(maxCount_);
    auto* iterationLabel = new QLabel(QStringLiteral("&Iteration Count"), options);
    iterationLabel->setBuddy(iterationCount_);
    grid->addWidget(maxLabel, 0, 2);
    grid->addWidget(maxCount_, 0, 3);
    grid->addWidget(iterationLabel, 1, 2);
    grid->addWidget(iterationCount_, 1, 3);
    layout->addWidget(options);

    auto* ending = new QHBoxLayout;
    ending->addStretch(1);
    QPushButton* ok = button(wc::kOk, QStringLiteral("OK"));
    ok->setDefault(true);
    ending->addWidget(ok);
    ending->addWidget(button(1067, QStringLiteral("Cancel")));
    // Made without button(), so it is not in controls_ and refresh() never disables it.
    ending->addWidget(makeHelpButton(1068, QStringLiteral("&Help")));
    layout->addLayout(ending);

    // The id must already be in controls_, because looking up an unknown one would add a null
    // entry. Clicks come from the tester only, so the setChecked() calls in refresh() do not run
    // an action.
    auto on = [this](unsigned id, auto action) {
        QObject::connect(controls_[id], &QAbstractButton::clicked, this, [this, action] { act(action); });
    };
    on(wc::kNext, [](WizardModel& m) { m.nextStep(); });
    on(wc::kPrev, [](WizardModel& m) { m.prevStep(); });
    on(wc::kDone, [](WizardModel& m) { m.done(); });
    on(wc::kAddComp, [](WizardModel& m) { m.addComp(); });
    on(wc::kAddAttr, [](WizardModel& m) { m.addAttr(); });
    on(wc::kAddLang, [](WizardModel& m) { m.addLang(); });
    // Of the options only this box runs a model action when clicked. The others are read by
    // input() at the next action.
    on(wc::kError, [](WizardModel& m) { m.errorCheck(); });
    QObject::connect(controls_[wc::kOk], &QAbstractButton::clicked, this, &QDialog::accept);
    QObject::connect(controls_[1067], &QAbstractButton::clicked, this, [this] { onCancel(); });
    // A double click acts like Next Step on the line that its first click selected.
    QObject::connect(choices_->list(), &QAbstractItemView::doubleClicked, this,
                     [this] { act([](WizardModel& m) { m.nextStep(); }); });
    QObject::connect(choices_->list()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { onSelectionChanged(); });
    // A text typed into the list's field is the tester's own, not a line of the list.
    QObject::connect(choices_->textField(), &QLineEdit::textEdited, this, [this] { choices_->selectLine(-1); });
}

void CBuildTestListDlg::showEvent(QShowEvent* e) {
    // Only the first showing sets the wizard up; a dialog that is hidden and shown again keeps its
    // step and its entries.
    if (!model_) {
        centreOnParent();
        initWizard();
    }
    CHelpDialog::showEvent(e);
}

void CBuildTestListDlg::initWizard() {
    std::vector<DteConnection*> connections;
    // A list handed to the dialog takes precedence over the application's own connections, even
    // when it is empty. With neither, the wizard starts without connections.
    if (connections_) {
        connections = *connections_;
    } else if (CVeltApp* app = CVeltApp::instance()) {
        for (const ConnectionEntry& entry : app->connections().entries()) {
            connections.push_back(static_cast<DteConnection*>(entry.engineConnection));
        }
    }
    // The model calls back through this reference, so the dialog has to outlive it; owning the
    // model ensures that.
    WizardHost& host = *this;
    model_ = std::make_unique<WizardModel>(std::move(connections), tel_, host, static_cast<QWidget*>(this));
    model_->init();
    refresh();
}

bool CBuildTestListDlg::showStep(std::uint32_t step) {
    // Allows a step to be chosen before the window has been shown.
    if (!model_) initWizard();
    const bool shown = model_->showStep(step);
    // The window is redrawn whether or not the model accepted the step.
    refresh();
    return shown;
}

WizardInput CBuildTestListDlg::input() const {
    WizardInput in;
    in.selectedLine = choices_->selectedLine();
    in.listText = toBytes(choices_->textField()->text());
    in.editText = toBytes(edit_->text());
    in.errorChecked = error_->isChecked();
    in.getPragma = pragma_->isChecked();
    in.getDescription = description_->isChecked();
    // The radio buttons exclude one another, so at most one index is taken.
    for (int i = 0; i < 3; ++i) {
        if (setModes_[i]->isChecked()) in.setMode = i;
    }
    in.maxCount = toBytes(maxCount_->text());
    in.iterationCount = toBytes(iterationCount_->text());
    return in;
}

template <typename Action>
void CBuildTestListDlg::act(Action action) {
    // refresh() changes the selection and so sets off signals that lead here. Without the flag the
    // model would be given input from a half-redrawn window.
    if (!model_ || refreshing_) return;
    // The action works on this input, so it has to be handed over first, and the redraw then shows
    // the result.
    model_->setInput(input());
    action(*model_);
    refresh();
}

void CBuildTestListDlg::onSelectionChanged() {
    if (refreshing_ || !model_) return;
    const int line = choices_->selectedLine();
    const std::vector<WizardLine>& lines = model_->view().lines;
    if (line >= 0 && static_cast<std::size_t>(line) < lines.size()) {
        choices_->textField()->setText(fromBytes(lines[static_cast<std::size_t>(line)].text));
    }
    act([](WizardModel& m) { m.choiceSelChange(); });
}

void CBuildTestListDlg::onCancel() {
    // The model can refuse, in which case the dialog stays open. Before there is a model, the
    // dialog just closes.
    if (model_ && !model_->cancel()) return;
    reject();
}

void CBuildTestListDlg::refresh() {
    if (!model_) return;
    // Stays raised to the end, because several of the calls below make the list or the fields emit
    // signals.
    refreshing_ = true;
    const WizardView& v = model_->view();
    title_->setText(fromBytes(v.title));
    instructions_->setText(fromBytes(v.instructions));
    const std::pair<int, const std::string*> texts[] = {{1042, &v.system}, {1043, &v.command}, {1044, &v.component},
                                                        {1045, &v.group},  {1047, &v.row},     {1046, &v.attribute}};
    for (const auto& [id, text] : texts) texts_[id]->setText(fromBytes(*text));
    listLabel_->setText(fromBytes(v.listLabel));
    // The list is reset only when the version shows new lines; a reset on every action would lose
    // the scroll position and the selection.
    if (v.linesVersion != shownLines_) {
        choices_->lines()->show(&v.lines);
        shownLines_ = v.linesVersion;
    }
    // Comes after the reset above, which clears the selection.
    choices_->selectLine(v.selectedLine);
    // Set explicitly, since onSelectionChanged() returns early during a refresh and copies
    // nothing.
    choices_->textField()->setText(fromBytes(v.listText));
    choices_->textField()->setReadOnly(!v.listEditable);
    choices_->setVisible(v.listShown);
    edit_->setVisible(v.editShown);
    // setText() moves the cursor to the end, so an unchanged text is not written again.
    if (edit_->text() != fromBytes(v.editText)) edit_->setText(fromBytes(v.editText));
    // A limit of 0 or less gives back the line edit's usual maximum, while a limit of 8 stops
    // typing after eight characters.
    edit_->setMaxLength(v.editLimit > 0 ? v.editLimit : 32767);
    for (auto& [id, control] : controls_) {
        // Cancel stays enabled whatever the model says.
        if (id == 1067) continue;
        control->setEnabled(v.isEnabled(id));
    }
    // The iteration count can be edited in every step, unlike the maximum count, which follows the
    // model.
    iterationCount_->setEnabled(true);
    maxCount_->setEnabled(v.isEnabled(wc::kMaxCount));
    if (error_->isChecked() != v.errorChecked) error_->setChecked(v.errorChecked);
    // A mode outside 0 to 2 falls back to the first button: both -1 and 5 select Set.
    setModes_[v.setMode >= 0 && v.setMode <= 2 ? v.setMode : 0]->setChecked(true);
    if (maxCount_->text() != fromBytes(v.maxCount)) maxCount_->setText(fromBytes(v.maxCount));
    if (iterationCount_->text() != fromBytes(v.iterationCount)) iterationCount_->setText(fromBytes(v.iterationCount));
    // The default button is the one Enter presses.
    for (unsigned id : {wc::kNext, wc::kDone, wc::kOk}) {
        // At most one of the three matches, and the others lose the default mark they may have had
        // from an earlier step.
        if (auto* b = qobject_cast<QPushButton*>(controls_[id])) b->setDefault(id == v.defaultButton);
    }
    // Focus comes last because a hidden field cannot take it, and the visibility was only just set
    // above. A wish for a hidden widget is ignored. Selecting the whole text lets typing replace
    // it.
    if (v.focus == WizardFocus::Edit && v.editShown) {
        edit_->setFocus();
        edit_->selectAll();
    } else if (v.focus == WizardFocus::List && v.listShown) {
        choices_->list()->setFocus();
    }
    refreshing_ = false;
}

std::unique_ptr<DteKeyValueList> CBuildTestListDlg::askNewRowValues(const DteRequestBlock& query,
                                                                    DmiAttributeValues* rowValues) {
    CNewRowDlg dialog(this, query, rowValues);
    // Runs modally, so the caller waits for the answer. Null means the tester cancelled; otherwise
    // the key list passes into the caller's ownership. The row values are handed to the dialog
    // through the caller's own pointer.
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    return dialog.takeKeyList();
}

void CBuildTestListDlg::setWaitCursor(bool on) {
    if (on) {
        // Override cursors are stacked, so each call with true needs its own call with false;
        // after two of the first kind, a single restore still leaves the wait cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void registerTelWizard() {
    // A runner that is already set is kept, so registering twice is harmless.
    if (telWizardAvailable()) return;
    setTelWizardRunner([](DteHandle tel) {
        CBuildTestListDlg wizard;
        // Set before exec(), because showing the dialog creates the model, which takes the handle
        // at that moment. Each run gets a fresh dialog, so nothing carries over from an earlier
        // one.
        wizard.setTel(tel);
        return wizard.exec() == QDialog::Accepted;
    });
}

}  // namespace workbench
