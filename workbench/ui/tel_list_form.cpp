// The TEL list view: lines, selection, the detail pane and the step edits.
#include "workbench/tel_list_form.h"

#include <QItemSelectionModel>
#include <algorithm>
#include <QKeyEvent>
#include <QListView>
#include <QVBoxLayout>

#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "workbench/child_frames.h"
#include "workbench/message_port.h"
#include "workbench/shell_events.h"
#include "workbench/shell_globals.h"
#include "workbench/tel_display_list.h"
#include "workbench/tel_session_ui.h"

namespace workbench {


// ---- lines -----------------------------------------------------------------------------------

void TelLinesModel::refill() {
    beginResetModel();
    rows_ = static_cast<int>(telDisplayList().size());
    endResetModel();
}

QModelIndex TelLinesModel::index(int row, int column, const QModelIndex& parent) const {
    // Asked once per line whenever the list box lays its lines out: no virtual calls here.
    if (row < 0 || row >= rows_ || column != 0 || parent.isValid()) return {};
    return createIndex(row, 0);
}

int TelLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant TelLinesModel::data(const QModelIndex& index, int role) const {
    const TelDisplayList& list = telDisplayList();
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_ ||
        static_cast<std::size_t>(index.row()) >= list.size()) {
        return {};
    }
    return fromBytes(list[static_cast<std::size_t>(index.row())].text);
}

// ---- the view --------------------------------------------------------------------------------

void registerTelListView() {
    if (!hasViewFactory(ViewKind::TelList)) {
        setViewFactory(ViewKind::TelList, [](QWidget* parent) -> CView* { return new CTelListForm(parent); });
    }
}

CTelListForm::CTelListForm(QWidget* parent) : CView(ViewKind::TelList, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("1173"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setUniformItemSizes(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    model_ = new TelLinesModel(this);
    list_->setModel(model_);
    list_->installEventFilter(this);
    layout->addWidget(list_);
    QObject::connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { onSelectionChanged(); });

    commands_.onCommand(cmd::kInsertCmd, [this](unsigned) { OnInsertCmd(); });
    commands_.onCommand(cmd::kAddCmd, [this](unsigned) { OnAddCmd(); });
    commands_.onCommand(cmd::kDeleteCmd, [this](unsigned) { OnDeleteCmd(); });
    commands_.onCommand(cmd::kMoveCmdUp, [this](unsigned) { OnMoveCmdUp(); });
    commands_.onCommand(cmd::kMoveCmdDown, [this](unsigned) { OnMoveCmdDown(); });
    // No edit while a TEL runs; the steps come from the wizard.
    auto editable = [] { return !telDisplayList().empty() && TestRunning == 0; };
    commands_.onUpdate(cmd::kInsertCmd, [editable](CommandUpdate& u) { u.enable(editable() && telWizardAvailable()); });
    commands_.onUpdate(cmd::kAddCmd, [editable](CommandUpdate& u) { u.enable(editable() && telWizardAvailable()); });
    commands_.onUpdate(cmd::kDeleteCmd, [editable](CommandUpdate& u) { u.enable(editable()); });
    commands_.onUpdate(cmd::kMoveCmdUp, [this](CommandUpdate& u) {
        const std::vector<int> s = GetSelectedIndexes();
        u.enable(TestRunning == 0 && !s.empty() && s.front() != 0);
    });
    commands_.onUpdate(cmd::kMoveCmdDown, [this](CommandUpdate& u) {
        const std::vector<int> s = GetSelectedIndexes();
        u.enable(TestRunning == 0 && !s.empty() && s.back() != lineCount() - 1);
    });
}

int CTelListForm::lineCount() const { return model_->rowCount(); }

void CTelListForm::onInitialUpdate() {
    activated_ = false;
    firstSelectionDone_ = false;
    onUpdate(nullptr, 1);
}

void CTelListForm::refill() { model_->refill(); }

void CTelListForm::onUpdate(CView*, long hint) {
    if (CChildFrame* f = frame(); f && document()) {
        f->setWindowTitle(fromBytes(std::string(resources::loadString(resources::sid::kTelManagerTitle)) +
                                    document()->title()));
    }
    // Only a rebuilt TEL refills the lines and selects the first one; other hints (a save, for
    // one) leave the selection and the detail pane as they are.
    if (hint == 1) {
        refill();
        if (activated_ && selectFirstOnUpdate_ && !telDisplayList().empty()) {
            ShowStepDetail(0);
            selectLines({0});
        }
    }
    selectFirstOnUpdate_ = true;
}

void CTelListForm::onActivateView(bool activate) {
    if (!activate) return;
    activated_ = true;
    if (!firstSelectionDone_ && lineCount() > 0) {
        firstSelectionDone_ = true;
        list_->setFocus();
        selectLines({0});
        ShowStepDetail(0);
    }
}

std::vector<int> CTelListForm::GetSelectedIndexes() const {
    std::vector<int> out;
    for (const QModelIndex& i : list_->selectionModel()->selectedRows()) out.push_back(i.row());
    std::sort(out.begin(), out.end());
    return out;
}

void CTelListForm::selectLines(const std::vector<int>& lines) {
    QItemSelection selection;
    for (int line : lines) {
        if (line < 0 || line >= lineCount()) continue;
        const QModelIndex i = model_->index(line);
        selection.select(i, i);
    }
    QItemSelectionModel* sm = list_->selectionModel();
    // A selection made here is not the tester's: the callers show the detail pane themselves.
    selecting_ = true;
    if (!lines.empty() && lines.back() >= 0 && lines.back() < lineCount()) {
        sm->setCurrentIndex(model_->index(lines.back()), QItemSelectionModel::NoUpdate);
    }
    sm->select(selection, QItemSelectionModel::ClearAndSelect);
    selecting_ = false;
}

void CTelListForm::ShowStepDetail(int index) {
    auto* split = dynamic_cast<CSplitFrame*>(frame());
    auto* detail = split ? dynamic_cast<TelStepDetail*>(split->rightPane()) : nullptr;
    if (!detail) return;
    if (index < 0) {
        detail->showStep(nullptr);
        return;
    }
    if (static_cast<std::size_t>(index) >= telDisplayList().size()) return;
    detail->showStep(&telDisplayList()[static_cast<std::size_t>(index)]);
}

void CTelListForm::onSelectionChanged() {
    if (selecting_) return;
    // The selection changes before the caret moves to the line chosen (by the keyboard): the one
    // selected line is the line the caret comes to.
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.size() == 1) {
        ShowStepDetail(rows.front().row());
    } else {
        ShowStepDetail(-1);
    }
}

bool CTelListForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == list_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Insert) OnInsertCmd();
        if (key == Qt::Key_Delete) OnDeleteCmd();
    }
    return CView::eventFilter(watched, e);
}

bool CTelListForm::refuseWhileRunning() const {
    if (TelEditAllowed()) return false;
    ShowEngineErrorBox(nullptr, dte_status::kScriptActive);
    return true;
}

void CTelListForm::applyEdit(const TelEditOutcome& outcome) {
    if (!outcome.modified) return;
    selectFirstOnUpdate_ = false;
    onUpdate(nullptr, 1);
    list_->setFocus();
    selectLines(outcome.selection);
    if (outcome.detailLine != kDetailKeep) ShowStepDetail(outcome.detailLine);
    if (document()) document()->setModified(true);
}

void CTelListForm::mergeFromWizard(bool insertBefore) {
    if (telDisplayList().empty() || refuseWhileRunning()) return;
    const std::vector<int> selected = GetSelectedIndexes();
    if (selected.empty()) return;  // the command needs a selected line
    const DteHandle steps = DteCreateTel();
    if (steps == 0) {
        ShowEngineErrorBox(nullptr, kDteMallocFailed);
        return;
    }
    if (!RunTelWizard(steps)) {
        ReleaseTel(steps);
        return;
    }
    applyEdit(mergeNewSteps(steps, selected, insertBefore));
}

void CTelListForm::OnInsertCmd() { mergeFromWizard(true); }

void CTelListForm::OnAddCmd() { mergeFromWizard(false); }

void CTelListForm::OnDeleteCmd() {
    if (refuseWhileRunning()) return;
    const std::vector<int> selected = GetSelectedIndexes();
    if (selected.empty()) return;
    const TelEditOutcome outcome = deleteSteps(selected);
    applyEdit(outcome);
    if (outcome.modified && outcome.detailLine == kDetailClear) ShowStepDetail(-1);
}

void CTelListForm::OnMoveCmdUp() {
    if (refuseWhileRunning()) return;
    applyEdit(moveStepsUp(GetSelectedIndexes()));
}

void CTelListForm::OnMoveCmdDown() {
    if (refuseWhileRunning()) return;
    applyEdit(moveStepsDown(GetSelectedIndexes()));
}

}  // namespace workbench
