// CTelDetailForm: the right pane of the session window (form 107). It shows one command record
// of the step selected in the TEL list view, read-only, with Prev and Next over the records of
// the step and a list of the record's attributes or install files. A thin window over
// TelDetailModel.
#pragma once

#include <map>

#include "workbench/doc_view.h"
#include "workbench/tel_detail_model.h"
#include "workbench/tel_list_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace workbench {

class CTelDetailForm final : public CView, public TelStepDetail {
public:
    explicit CTelDetailForm(QWidget* parent);

    // The first record of the entry's step; null clears the pane.
    void showStep(const TelDisplayEntry* entry) override;
    void onUpdate(CView* sender, long hint) override;

    const TelDetailModel& model() const { return model_; }
    // The text of a field by its control id.
    QString fieldText(unsigned id) const;
    QPushButton* prevButton() const { return prev_; }
    QPushButton* nextButton() const { return next_; }
    QComboBox* list() const { return list_; }

private:
    void refresh();

    TelDetailModel model_;
    std::map<unsigned, QLineEdit*> fields_;
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* listLabel_ = nullptr;
    QComboBox* list_ = nullptr;
    bool refreshing_ = false;
};

// Makes the session window's right pane this view (unless a test has put its own in place).
void registerTelDetailView();

}  // namespace workbench
