// The agent's one window, of class "ovdmi" and titled "ORVA Dmi 2.0". It is never shown: it
// carries the agent's life (create, retry timer, exit command, destroy); its client area paints
// the agent's status.
#pragma once

#include <QBasicTimer>
#include <QMainWindow>
#include <QString>

#include <functional>

#include "agent/agent_shell.h"

namespace agentui {

// Shows a stop box and returns when it is answered.
using StopBoxHandler = std::function<void(const QString& caption, const QString& text)>;

// The program's boxes: the text goes to the standard error stream, and a modal box is shown
// when there is a screen to show it on.
StopBoxHandler programStopBoxes();

class AgentWindow : public QMainWindow, private agent::ShellPort {
    Q_OBJECT

public:
    explicit AgentWindow(StopBoxHandler boxes, QWidget* parent = nullptr);
    ~AgentWindow() override;

    // What the window does when it has been made.
    void create();
    // The window closes (and is destroyed) as if it had sent itself a close.
    void closeWindow() override;

    bool quitPosted() const { return quitPosted_; }
    int exitCode() const { return exitCode_; }
    bool destroyed() const { return destroyed_; }
    bool retryTimerActive() const { return timer_.isActive(); }
    bool watchTimerActive() const { return watch_.isActive(); }
    // The exit entry of the menu.
    QAction* exitAction() const { return exitAction_; }

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showStopBox(std::string_view caption, std::string_view text) override;
    void startRetryTimer(std::uint32_t periodMs) override;
    void stopRetryTimer() override;
    void startWatchTimer(std::uint32_t periodMs) override;
    void stopWatchTimer() override;
    void postQuit(int code) override;

    StopBoxHandler boxes_;
    QBasicTimer timer_;
    QBasicTimer watch_;
    QAction* exitAction_ = nullptr;
    bool destroyed_ = false;
    bool quitPosted_ = false;
    int exitCode_ = 0;
};

}  // namespace agentui
