// The ovsetup program: mode, single instance, window and event loop.
#pragma once

#include "setup/message_box_port.h"

namespace setup {

// Runs the installer for the command line; boxes null shows real message boxes. Returns 0 in
// every case, also at once when another instance runs. Uses the running QApplication when one
// exists, else makes its own.
int runSetupProgram(int argc, char** argv, MessageBoxPort* boxes = nullptr);

}  // namespace setup
