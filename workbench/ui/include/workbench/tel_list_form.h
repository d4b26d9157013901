// CTelListForm: the left pane of the session window. One line per step of the session's TEL
// (from the TEL display list), several lines may be selected; the tester inserts, appends,
// deletes and reorders steps here, and the selected step is shown in the detail pane.
#pragma once

#include <QAbstractListModel>
#include <vector>

#include "workbench/doc_view.h"
#include "workbench/tel_edits.h"

class QListView;

namespace workbench {

struct TelDisplayEntry;

// The detail pane beside the list (the TEL detail view): null clears it.
class TelStepDetail {
public:
    virtual ~TelStepDetail() = default;
    virtual void showStep(const TelDisplayEntry* entry) = 0;
};

// The lines of the list box: the display list's lines as the view last filled them (the count
// is taken at each refill; a line's text is made when the list box shows it).
class TelLinesModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void refill();
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int rows_ = 0;
};

// Makes the session template show this view (unless a test has put its own in place).
void registerTelListView();

class CTelListForm final : public CView {
public:
    explicit CTelListForm(QWidget* parent);

    void onInitialUpdate() override;
    // Hint 1: the TEL was rebuilt (refill the lines). Every hint sets the frame's title.
    void onUpdate(CView* sender, long hint) override;
    void onActivateView(bool activate) override;

    QListView* listBox() const { return list_; }
    int lineCount() const;
    // The selected lines in ascending order (empty when nothing is selected).
    std::vector<int> GetSelectedIndexes() const;
    void selectLines(const std::vector<int>& lines);
    // A negative index clears the detail pane; an index without an entry changes nothing.
    void ShowStepDetail(int index);

    void OnInsertCmd();
    void OnAddCmd();
    void OnDeleteCmd();
    void OnMoveCmdUp();
    void OnMoveCmdDown();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void refill();
    void mergeFromWizard(bool insertBefore);
    // Refills the list after an edit and shows what the edit left selected.
    void applyEdit(const TelEditOutcome& outcome);
    bool refuseWhileRunning() const;
    void onSelectionChanged();

    QListView* list_ = nullptr;
    TelLinesModel* model_ = nullptr;
    bool activated_ = false;
    bool firstSelectionDone_ = false;
    bool selectFirstOnUpdate_ = true;
    bool selecting_ = false;  // the view itself changes the selection
};

}  // namespace workbench
