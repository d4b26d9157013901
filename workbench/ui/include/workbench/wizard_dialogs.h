// The build-a-test-list wizard (dialog 104) over its headless model, and the new row dialog
// (118) that the wizard opens for DmiAddRow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_key_values.h"
#include "engine/dte_request.h"
#include "workbench/dialog_support.h"
#include "workbench/wizard_model.h"

#include <QAbstractListModel>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;

namespace workbench {

// The lines of the wizard's choice list (a line's text is made when the list shows it).
class WizardLinesModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Replaces the lines; false (and nothing done) when they are the same.
    bool setLines(std::vector<std::string> lines);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const std::string& line(int row) const { return lines_[static_cast<std::size_t>(row)]; }

private:
    std::vector<std::string> lines_;
};

class CBuildTestListDlg final : public CHelpDialog {
public:
    // The wizard adds its steps to the TEL; the TEL stays the caller's.
    CBuildTestListDlg(QWidget* parent, WizardSource& source, DteHandle tel);
    ~CBuildTestListDlg() override;

    WizardModel& model() { return model_; }
    QListView* choiceList() const { return list_; }
    int lineCount() const { return lines_->rowCount(); }
    std::string lineText(int row) const { return lines_->line(row); }
    // Selects a line as a click does (-1: none).
    void selectLine(int row);
    int selectedLine() const;
    QLineEdit* valueEdit() const { return edit_; }
    QLineEdit* choiceText() const { return choiceText_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* label(unsigned id);
    QPushButton* button(unsigned id, const QString& text);
    WizardOptions options(bool& valid);
    void refresh();
    void onNext();
    void onDone();
    void onAddComp();
    void onCancel();

    WizardModel model_;
    QLabel *title_, *instructions_, *listLabel_;
    QLabel* choices_[6];
    QListView* list_;
    WizardLinesModel* lines_;
    QLineEdit* choiceText_;
    QLineEdit* edit_;
    QCheckBox *pragma_, *description_, *error_;
    QRadioButton* setModes_[3];
    QLineEdit *maxCount_, *iterations_;
    unsigned optionsReset_ = ~0u;
};

// The wizard's run for the TEL list view: true when the tester pressed OK.
bool runBuildTestListWizard(DteHandle tel);

// Dialog 118: the values of a new row, one attribute at a time; OK only with a key list that no
// row of the group has yet.
class CNewRowDlg final : public CHelpDialog {
public:
    // The query names the connection, component and group; the row values hold one entry per
    // attribute of the group with its id and data type, and receive the typed values.
    CNewRowDlg(QWidget* parent, DteRequestBlock query, DmiAttributeValues* rowValues);
    ~CNewRowDlg() override;

    // The key list for the new row (after OK); the caller takes it over.
    DteKeyValueList* takeKeyList();
    std::size_t index() const { return index_; }
    QString attributeLabel() const;
    QLineEdit* valueEdit() const { return edit_; }

private:
    void showAttribute();
    bool storeValue();
    void onNextAttribute();
    void onPrevAttribute();
    void onOk();
    void setDefault(QPushButton* button);

    DteRequestBlock query_;
    DmiAttributeValues* values_;
    std::vector<DmiId> keyIds_;
    std::size_t index_ = 0;
    QLabel* label_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QPushButton *prev_ = nullptr, *next_ = nullptr, *ok_ = nullptr;
    DteKeyValueList* keyList_ = nullptr;
};

// The new row dialog for the wizard's DmiAddRow.
bool askNewRowValuesWithDialog(const WizardQuery& q, DmiAttributeValues*& values, DteKeyValueList*& keys);

}  // namespace workbench
