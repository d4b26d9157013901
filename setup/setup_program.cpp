// The ovsetup program: its mode, its single instance, its window and the event loop.
#include "setup/setup_program.h"

#include <QApplication>

#include <memory>
#include <string>

#include "platform/registry.h"
#include "platform/single_instance.h"
#include "setup/installer_window.h"
#include "setup/setup_logic.h"
#include "setup/setup_texts.h"

namespace setup {

// Takes the mode from the command line and returns 0 at once when another instance runs. A text
// from setupRefusal ends the start with one error box and kFailedExitCode, before a window exists.
// Otherwise the window runs its course inside the event loop, and the flow's success decides the
// exit code.
int runSetupProgram(int argc, char** argv, MessageBoxPort* boxes) {
    const SetupMode mode = modeFromCommandLine(commandLineOf(argc, argv));
    // Held until the function returns, so the name stays taken while the window runs.
    const platform::SingleInstance instance(kInstanceName);
    if (instance.anotherInstanceRunning()) return 0;

    std::unique_ptr<QApplication> ownApp;
    // Qt allows one QApplication per process; a caller that has one keeps it, and ownApp stays
    // null.
    if (QApplication::instance() == nullptr) ownApp = std::make_unique<QApplication>(argc, argv);

    QtMessageBoxPort realBoxes;
    MessageBoxPort& shown = boxes != nullptr ? *boxes : realBoxes;
    const SetupPlaces places = currentPlaces();
    const platform::Registry registry = platform::Registry::openDefault();
    if (const std::string refusal = setupRefusal(mode, places, registry); !refusal.empty()) {
        shown.show(nullptr, BoxIcon::Error, refusal,
                   std::string(mode == SetupMode::Install ? kInstallTitle : kUninstallTitle));
        return kFailedExitCode;
    }
    InstallerWindow window(mode, places, registry, shown);
    // Queued, because a quit() called before exec() has no effect; this way it is delivered by the
    // running loop.
    QObject::connect(&window, &InstallerWindow::finished, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.showMaximized();
    QApplication::exec();
    return window.flow().succeeded() ? 0 : kFailedExitCode;
}

}  // namespace setup
