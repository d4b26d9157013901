// Shut-down of what the runs leave behind: the DmiRegister sessions, the TEL viewer copy and
// the data-file directory.
#include "run/run_state.h"
#include "connections/session_registry.h"
#include "startup/startup_steps.h"
#include "tel/tel_command.h"

void DteCloseSessions()
{
    DteDestroySessions();
    DteFreeViewerCopy();
    DteRunState& s = DteRunStateOf();
    std::lock_guard lock(s.directoryMutex);
    s.dataDirectory.clear();
    s.dataDirectory.shrink_to_fit();
    s.hasDataDirectory = false;
}
