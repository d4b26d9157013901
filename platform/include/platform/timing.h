// The one timing profile: every wait, pause and poll interval of the engine, the agent and the
// diagnostics. The defaults are the system's own figures; tests may shorten them, but only
// while no component that reads them is running.
#pragma once

#include <cstdint>

namespace platform {

struct TimingProfile {
    // Engine polling.
    std::uint32_t pollMs = 50;               // idle-executor search, browse reads, disconnect, retries
    std::uint32_t scanStartPauseMs = 50;     // before a browse scan starts
    std::uint32_t disconnectSettleMs = 20;   // after a scan went idle on disconnect
    std::uint32_t installPollMs = 100;       // id alignment, DmiAddComponent scan wait, end of run
    std::uint32_t bifAttributePauseMs = 100; // before each attribute read from a BIF
    std::uint32_t poolStopPollMs = 200;      // stopping the pool
    std::uint32_t indicationBaseMs = 50;     // indication busy wait, grows per try
    std::uint32_t indicationStepMs = 10;
    // Engine waits.
    std::uint32_t schedulerBusyWaitMs = 100;
    std::uint32_t schedulerIdleWaitMs = 15000;
    std::uint32_t loggerBusyWaitMs = 100;
    std::uint32_t loggerIdleWaitMs = 30000;
    std::uint32_t loggerIdlePasses = 300;
    std::uint32_t dmiRetryMs = 50;
    std::uint32_t dmiRetryCount = 50;
    // Adapter agent.
    std::uint32_t agentRetryTimerMs = 5000;
    std::uint32_t agentRetryCount = 10;
};

// The profile in force.
const TimingProfile& timing();

// Replaces the profile (tests only); defaultTiming() gives the system's figures.
void setTiming(const TimingProfile& profile);
TimingProfile defaultTiming();

// Scope guard for tests: installs a profile, puts the previous one back when it ends.
class TimingOverride {
public:
    explicit TimingOverride(const TimingProfile& profile);
    ~TimingOverride();
    TimingOverride(const TimingOverride&) = delete;
    TimingOverride& operator=(const TimingOverride&) = delete;

private:
    TimingProfile previous_;
};

}  // namespace platform
