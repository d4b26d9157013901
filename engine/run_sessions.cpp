// Shut-down of what the runs leave behind: the DmiRegister sessions, the TEL viewer copy and
// the data-file directory.
#include "run_state.h"
#include "session_registry.h"
#include "startup_steps.h"
#include "tel_command.h"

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
