// The two dialogs around a TEL run: the modal Submit dialog (105) and the one modeless progress
// dialog (106) that follows the run through the engine's progress channel.
#pragma once

#include <QPointer>
#include <cstdint>
#include <string>

#include "workbench/dialog_support.h"
#include "workbench/qt_channel_sink.h"
#include "workbench/tel_submit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace workbench {

// Iteration count (1100), maximum simultaneous (1101), each 1 to 65535, and "Disable Result
// Logging" (1102). Submit (1103, the default button) checks both numbers first.
class CSubmitTelDlg final : public CHelpDialog {
public:
    explicit CSubmitTelDlg(QWidget* parent);

    void setValues(const SubmitDialogValues& values);
    // The values entered (valid after OK).
    SubmitDialogValues values() const { return values_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void onSubmit();

    QLineEdit* iterations_ = nullptr;
    QLineEdit* maximum_ = nullptr;
    QCheckBox* disableLogging_ = nullptr;
    SubmitDialogValues values_;
};

// Executed (1110) and analysed (1111) bars, the run's total (1112), the last information (1114)
// and error (1115) texts, and Cancel Test (1116). Subscribed to the progress channel while open.
class CTelProgressDlg final : public CHelpDialog {
public:
    explicit CTelProgressDlg(QWidget* parent);
    ~CTelProgressDlg() override;

    // Ranges from the TEL's command count times the iteration count; empties the texts.
    void reset(DteHandle tel, std::uint32_t iterations);
    void enableCancelTest(bool running);

    QProgressBar* executedBar() const { return executed_; }
    QProgressBar* analysedBar() const { return analysed_; }
    QString totalText() const;
    QString lastInformation() const;
    QString lastError() const;
    QPushButton* cancelTestButton() const { return cancel_; }

    // One progress message: kind 1 information text, 2 error text, 3 analysed, 4 executed.
    void onProgress(std::uint32_t kind, std::int64_t value);
    // Escape closes the dialog like its close box.
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void unsubscribe();

    QProgressBar* executed_ = nullptr;
    QProgressBar* analysed_ = nullptr;
    QLabel* total_ = nullptr;
    QLineEdit* information_ = nullptr;
    QLineEdit* error_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QtChannelSink sink_;
    unsigned message_ = 0;
};

// The registered number of the progress message.
unsigned progressMessage();

}  // namespace workbench
