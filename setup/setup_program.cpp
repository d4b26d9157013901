/*
 * Runs one installer session from the command line to the end of the event loop, and returns 0 at
 * once if another instance is running.
 */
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

int runSetupProgram(int argc, char** argv, MessageBoxPort* boxes) {
    const SetupMode mode = modeFromCommandLine(commandLineOf(argc, argv));
    const platform::SingleInstance instance(kInstanceName);
    if (instance.anotherInstanceRunning()) return 0;

    std::unique_ptr<QApplication> ownApp;
    // Qt allows one application object per process, so a caller's existing one is used.
    if (QApplication::instance() == nullptr) ownApp = std::make_unique<QApplication>(argc, argv);

    QtMessageBoxPort realBoxes;
    InstallerWindow window(mode, currentPlaces(), platform::Registry::openDefault(),
                           boxes != nullptr ? *boxes : realBoxes);
    // Queued, so quit arrives once the event loop is running.
    QObject::connect(&window, &InstallerWindow::finished, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.showMaximized();
    QApplication::exec();
    return 0;
}

}  // namespace setup
