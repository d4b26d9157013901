// The "MAC Diagnostic" dialog: one button runs the six MAC tests on a worker thread and each
// row shows its test's progress and result. The dialog cannot be left while a test runs. The
// worker never touches a widget or a Qt object: it leaves its texts under a lock, and the
// dialog's refresh timer shows them on the dialog's thread and notices the worker's end.
#pragma once

#include <QDialog>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "diag/mac_test.h"

class QLabel;
class QPushButton;
class QTimer;

namespace diag {

class CAdapter;

class CMacDiagDlg : public QDialog, private MacTestView {
    Q_OBJECT

public:
    explicit CMacDiagDlg(CAdapter& adapter, QWidget* parent = nullptr);
    ~CMacDiagDlg() override;

    bool testRunning() const;

signals:
    // A run ended and its results are shown.
    void testFinished();

public slots:
    void reject() override;  // Esc, and the window's close: not while a test runs

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onBeginTest();
    void onExit();
    void setRowText(int row, const std::string& text) override;  // the worker's thread
    void applyPendingTexts();
    void onRefresh();
    void clearResults();

    CAdapter& adapter_;
    std::map<int, QLabel*> rows_;
    QPushButton* begin_ = nullptr;
    QPushButton* exit_ = nullptr;
    std::mutex pendingMutex_;
    std::map<int, std::string> pending_;  // texts the worker set, not yet shown
    std::atomic<bool> workerDone_{false};
    QTimer* refresh_ = nullptr;
    std::thread worker_;
};

}  // namespace diag
