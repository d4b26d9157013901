// The "Transmit And Receive" dialog: echo mode and the ping-pong test, each on a worker thread,
// with the counters, rates and progress bar that the dialog's timer shows. The workers never
// touch a widget: everything they show, the timer they ask for and the boxes they need reach the
// dialog's thread as queued calls. The dialog cannot be left while a mode runs.
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <thread>

#include "diag/txrx_test.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace diag {

class CAdapter;
class MessageBoxPort;

class CTxRxDlg : public QDialog, private TxRxView {
    Q_OBJECT

public:
    CTxRxDlg(CAdapter& adapter, MessageBoxPort& boxes, QWidget* parent = nullptr);
    ~CTxRxDlg() override;

    bool modeRunning() const;
    const TxRxCounts& counts() const { return counts_; }

signals:
    // A worker ended and the dialog has taken its thread back.
    void workerFinished();

public slots:
    void reject() override;  // Esc: not while a mode runs

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onPingPong();
    void onEcho();
    void onExit();
    void onTimer();
    void resetDisplay();
    void setText(int id, const QString& text);
    void joinWorker();
    bool startWorker(void (*body)(CAdapter&, TxRxCounts&, TxRxView&));
    // Runs what a worker asked for on the dialog's thread, unless a newer worker has started
    // since: a stopped worker's last calls never touch its successor's display.
    void postFromWorker(std::function<void()> call);
    void warn(const char* text);

    // TxRxView, called on a worker's thread.
    void setFieldText(int id, const std::string& text) override;
    void startTimer(std::uint32_t intervalMs) override;
    void stopTimer() override;
    void showNoEchoBox() override;
    void workerEnded() override;

    CAdapter& adapter_;
    MessageBoxPort& boxes_;
    TxRxCounts counts_;
    std::map<int, QLabel*> fields_;
    std::map<int, QPushButton*> buttons_;
    QProgressBar* progress_ = nullptr;
    QTimer* timer_ = nullptr;
    int progressMaximum_ = kProgressRange100;
    std::thread worker_;
    unsigned workerGeneration_ = 0;  // of the newest worker started (dialog's thread only)
};

}  // namespace diag
