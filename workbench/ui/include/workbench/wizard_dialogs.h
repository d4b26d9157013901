// The build-a-test-list wizard (dialog 104) and the new row dialog (dialog 118) it opens for a
// DmiAddRow command. Both are thin windows over their models in the core (WizardModel,
// NewRowModel): each button hands the model what the tester entered, runs the model's action
// and shows the model's view again. User-interface thread only.
#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dte_key_values.h"
#include "engine/dte_request.h"
#include "engine/dte_types.h"
#include "workbench/dialog_support.h"
#include "workbench/new_row_model.h"
#include "workbench/wizard_model.h"

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;

namespace workbench {

// The lines of the wizard's choice list, as the model last gave them.
class WizardLinesModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void show(const std::vector<WizardLine>* lines);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const std::vector<WizardLine>* lines_ = nullptr;
};

// A list that is always shown under a text field that shows the line chosen (the field is
// read-only unless the step lets the tester enter a text of their own).
class WizardChoiceList final : public QWidget {
public:
    explicit WizardChoiceList(QWidget* parent);
    QLineEdit* textField() const { return text_; }
    QListView* list() const { return list_; }
    WizardLinesModel* lines() const { return lines_; }
    // The selected line, or -1.
    int selectedLine() const;
    void selectLine(int line);

private:
    QLineEdit* text_ = nullptr;
    QListView* list_ = nullptr;
    WizardLinesModel* lines_ = nullptr;
};

class CBuildTestListDlg final : public CHelpDialog, private WizardHost {
public:
    explicit CBuildTestListDlg(QWidget* parent = nullptr);
    ~CBuildTestListDlg() override;

    // The TEL that Done fills; set before the dialog runs.
    void setTel(DteHandle tel) { tel_ = tel; }
    // The systems offered on step 1 (by default the application's connections, in its order);
    // set before the dialog runs.
    void setConnections(std::vector<DteConnection*> connections) { connections_ = std::move(connections); }
    WizardModel* model() const { return model_.get(); }
    WizardChoiceList* choiceList() const { return choices_; }
    // Shows the step as the buttons do (the benchmark fills lists this way).
    bool showStep(std::uint32_t step);

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<DteKeyValueList> askNewRowValues(const DteRequestBlock& query,
                                                     DmiAttributeValues* rowValues) override;
    void setWaitCursor(bool on) override;
    void build();
    void initWizard();
    QPushButton* button(unsigned id, const QString& text);
    WizardInput input() const;
    // Runs an action of the model on what the tester entered, then shows the model's view.
    template <typename Action>
    void act(Action action);
    void refresh();
    void onSelectionChanged();
    void onCancel();

    DteHandle tel_ = 0;
    std::optional<std::vector<DteConnection*>> connections_;
    std::unique_ptr<WizardModel> model_;
    bool refreshing_ = false;
    std::uint64_t shownLines_ = ~std::uint64_t{0};  // the version of the lines the list shows
    QLabel* title_ = nullptr;
    QLabel* instructions_ = nullptr;
    std::map<int, QLabel*> texts_;  // the choices so far by control id
    QLabel* listLabel_ = nullptr;
    WizardChoiceList* choices_ = nullptr;
    QLineEdit* edit_ = nullptr;
    std::map<unsigned, QAbstractButton*> controls_;
    QCheckBox* pragma_ = nullptr;
    QCheckBox* description_ = nullptr;
    QCheckBox* error_ = nullptr;
    QRadioButton* setModes_[3] = {};
    QLineEdit* maxCount_ = nullptr;
    QLineEdit* iterationCount_ = nullptr;
};

class CNewRowDlg final : public CHelpDialog {
public:
    // The query (connection, component, group) and the row values stay the caller's.
    CNewRowDlg(QWidget* parent, const DteRequestBlock& query, DmiAttributeValues* rowValues);
    // The key list of the new row (after OK).
    std::unique_ptr<DteKeyValueList> takeKeyList() { return model_.takeKeyList(); }
    const NewRowModel& model() const { return model_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refresh();
    void onOk();

    NewRowModel model_;
    bool initialised_ = false;
    QLabel* label_ = nullptr;
    QLineEdit* value_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// Lets the session's commands run the wizard (unless a test has put its own in place).
void registerTelWizard();

}  // namespace workbench
