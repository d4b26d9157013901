// The diagnostics' waits shortened for tests (the test programs and their helper processes).
#pragma once

#include "platform/timing.h"

namespace diag::test {

inline platform::TimingProfile shortTiming()
{
    platform::TimingProfile t;
    t.stopSettleMs = 0;
    t.resetMs = 0;
    t.transceiverResetMs = 0;
    t.linkSetupMs = 0;
    t.startSettleMs = 0;
    t.setupFrameMs = 0;
    t.linkWaitMs = 50;
    t.linkPollMs = 1;
    t.loopbackSettleMs = 0;
    t.loopbackModeMs = 0;
    t.loopbackTxTimeoutMs = 20;
    t.loopbackRxTimeoutMs = 20;
    t.filterWaitMs = 0;
    t.displayRefreshMs = 5;
    t.probeWaitMs = 50;
    t.echoTimerMs = 10;
    t.pingPongTimerMs = 20;
    t.rateUpdateMs = 100;
    return t;
}

}  // namespace diag::test
