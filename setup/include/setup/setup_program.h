// The ovsetup program: mode, single instance, window and event loop.
#pragma once

#include "setup/message_box_port.h"

namespace setup {

// The exit status of a course that did not do all of its work: a file failed, the window was
// closed before the end, or there was no Windows folder to work in.
inline constexpr int kFailedExitCode = 1;

// Runs the installer for the command line; boxes null shows real message boxes. Returns 0 when
// every step was done and every file handled, and at once when another instance runs; else
// kFailedExitCode. Uses the running QApplication when one exists, else makes its own.
int runSetupProgram(int argc, char** argv, MessageBoxPort* boxes = nullptr);

}  // namespace setup
