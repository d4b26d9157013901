// The short engine waits of the workbench tests that run the engine against a Service Provider in
// the test process: polls of a millisecond or two and idle waits of 200 ms, so that scans,
// installs and runs end quickly. Set it (platform::TimingOverride) before the engine starts.
#pragma once

#include "platform/timing.h"

namespace workbench::test {

inline platform::TimingProfile quickEngineTiming() {
    platform::TimingProfile t;
    t.pollMs = 1;
    t.scanStartPauseMs = 1;
    t.disconnectSettleMs = 1;
    t.dmiRetryMs = 1;
    t.installPollMs = 2;
    t.bifAttributePauseMs = 0;
    t.poolStopPollMs = 2;
    t.schedulerBusyWaitMs = 5;
    t.schedulerIdleWaitMs = 200;
    t.loggerBusyWaitMs = 5;
    t.loggerIdleWaitMs = 200;
    return t;
}

}  // namespace workbench::test
