// ovsetup: installs the adapter's DMI instrumentation, or with "UNINSTALL" removes it. Started
// without a display, it runs off screen and its boxes go to the standard error stream.
#include <cstdlib>

#include "setup/setup_program.h"

int main(int argc, char** argv) {
    const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!display) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return setup::runSetupProgram(argc, argv);
}
