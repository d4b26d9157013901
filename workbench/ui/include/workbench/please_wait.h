// The modeless please-wait box shown around long engine calls, and the way such a call blocks
// the user-interface thread while the box goes on painting and blinking.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;

namespace workbench {

class CPleaseWaitDlg final : public QDialog {
public:
    // Creates and shows the box at once. Never deleted by its user: a close destroys it.
    explicit CPleaseWaitDlg(QWidget* parent);
    ~CPleaseWaitDlg() override;

    void SetCaption(const std::string& text);
    void SetLines(const std::string& line1, const std::string& line2, const std::string& line3);
    void SetText(const std::string& text);
    void SetBlinkPeriod(int milliseconds);

    QString line(int index) const;  // 0-2
    QLabel* blinkingText() const { return blink_; }
    int blinkPeriod() const { return period_; }

protected:
    void timerEvent(QTimerEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* lines_[3] = {nullptr, nullptr, nullptr};
    QLabel* blink_ = nullptr;
    int period_ = 500;
    int timerId_ = 0;
};

// Splits a please-wait text at its line breaks into the three lines.
void SplitPleaseWaitText(const std::string& text, std::string& line1, std::string& line2, std::string& line3);

// Runs a blocking call: no input reaches any window until it returns, but windows paint and
// timers (the blink) run meanwhile. The call runs on a worker thread; the window thread makes
// no engine call of its own meanwhile (see HoldWhileBlocked).
void RunBlockingCall(const std::function<void()>& call);

// True while a blocking call runs.
bool BlockingCallActive();

// Called first by a window's event handler: while a blocking call runs, engine notifications and
// posted commands are held back (true: the event was taken) and delivered, in order, after it.
bool HoldWhileBlocked(QObject* target, QEvent* e);

}  // namespace workbench
