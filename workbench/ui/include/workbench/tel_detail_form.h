// CTelDetailForm: the right pane of the session window (dialog 107). It shows one record of the
// TEL step selected in the list view, with the names of the connection's internal database, and
// Prev and Next step through the step's records.
#pragma once

#include <QString>
#include <memory>

#include "engine/dte_request.h"
#include "workbench/doc_view.h"
#include "workbench/tel_detail_texts.h"
#include "workbench/tel_list_form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace workbench {

void registerTelDetailView();

class CTelDetailForm final : public CView, public TelStepDetail {
public:
    explicit CTelDetailForm(QWidget* parent);
    ~CTelDetailForm() override;

    // The list view's selection: the step's first record, or (null) a cleared pane.
    void showStep(const TelDisplayEntry* entry) override;
    void onUpdate(CView* sender, long hint) override;

    QString field(unsigned controlId) const;
    QPushButton* prevButton() const { return prev_; }
    QPushButton* nextButton() const { return next_; }
    QComboBox* list() const { return list_; }
    std::uint32_t recordIndex() const { return cursor_.row; }

private:
    QLineEdit* addField(unsigned id, const char* label);
    void showRecord(long hint);
    void clearFields();
    void writeTexts();
    void step(int by);

    std::unique_ptr<TelDetailLookups> lookups_;
    DteRequestBlock cursor_;             // TEL handle, step key, record index
    const DteTelCommand* record_ = nullptr;  // the engine's copy, until its next viewer call
    DteTelCommand* shown_ = nullptr;         // our own copy of the record shown
    void releaseShown();
    std::uint32_t count_ = 0;
    TelDetailTexts texts_;
    QPushButton *prev_ = nullptr, *next_ = nullptr;
    QComboBox* list_ = nullptr;
    QLabel* listLabel_ = nullptr;
};

}  // namespace workbench
