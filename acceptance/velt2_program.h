// velt2 as its main() runs it, inside the scenario's process so that the tester's hands reach
// its windows: the real message boxes, the profile in the home's settings folder, the engine
// linked into the program, the message loop of QApplication::exec().
#pragma once

#include <functional>

namespace workbench {
class CMainFrame;
class CVeltApp;
}

namespace acceptance {

// Runs the program; once its start-up is over, `session` runs inside its message loop (the
// tester ends it, e.g. with File > Exit). A session that returns with the workbench still open
// is a failure, and the program is then ended. Returns the program's exit code.
int runVelt2(const std::function<void(workbench::CVeltApp& app, workbench::CMainFrame& main)>& session);

}  // namespace acceptance
