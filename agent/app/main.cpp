// ovagent: the adapter's DMI component instrumentation, started with the system. One instance
// runs at a time; its window is never shown. A termination signal closes the window, which
// withdraws the registration before the program ends.
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "agent/agent_shell.h"
#include "agentui/agent_window.h"
#include "platform/single_instance.h"

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
}

// Started at boot there may be no screen: the window then lives off screen.
void chooseScreenlessPlatformWhenNeeded()
{
    if (std::getenv("QT_QPA_PLATFORM") != nullptr) return;
    if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// Termination signals wait, blocked, until their handler is in place; threads started meanwhile
// keep them blocked, so they reach the main thread only.
sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

void holdTerminationSignals()
{
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void releaseTerminationSignals()
{
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void closeOnTerminationSignals(agentui::AgentWindow& window, QObject* owner)
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        releaseTerminationSignals();
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        while (read(signalPipe[0], &byte, 1) > 0) {
        }
        window.closeWindow();
    });
    struct sigaction action = {};
    action.sa_handler = &onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    releaseTerminationSignals();
}

}  // namespace

int main(int argc, char** argv)
{
    holdTerminationSignals();
    const platform::SingleInstance instance(agent::kInstanceName);
    if (instance.anotherInstanceRunning()) return 0;

    chooseScreenlessPlatformWhenNeeded();
    QApplication app(argc, argv);
    agentui::AgentWindow window(agentui::programStopBoxes());
    closeOnTerminationSignals(window, &app);
    window.create();
    if (window.quitPosted()) return window.exitCode();
    return app.exec();
}
