// Shut-down of the run: before the log file, the sessions and the connections go, the run issues
// nothing more, the commands still with executors finish, and the logger writes every block they
// left to log and ends.
#include <mutex>

#include "engine/dte_run.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "pool/thread_pool.h"
#include "run/run_state.h"
#include "startup/startup_steps.h"

void DteEndRunLogging()
{
    DteRunState& s = DteRunStateOf();
    if (s.active.load() != 0) {
        DteStopTel(0);
    }
    {
        // A command being issued right now is with its executor once the issue lock is free;
        // every later issue sees the stop.
        std::lock_guard issue(s.issueMutex);
    }
    while (DteAllExecutorsIdle() == 0) {
        platform::pause(platform::timing().pollMs);
    }
    // The logger's last pass writes what the commands that ran left to log; then it ends.
    DteStopSlotThread(kDteLoggerSlot);
}
