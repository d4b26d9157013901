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
    std::uint32_t scanWaitLimitMs = 120000;  // the longest a command or an indication waits for a browse scan
    std::uint32_t indicationCloseWaitMs = 5000;  // the longest a disconnect waits for callbacks acting on it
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
    std::uint32_t agentWatchMs = 5000;          // a registered agent checks that the SP still calls it
    std::uint32_t agentReregisterFirstMs = 1000;   // registering again after a lost registration: the
    std::uint32_t agentReregisterMaxMs = 60000;    // first wait, doubled after each failure up to this
    // Adapter diagnostics: chip initialisation.
    std::uint32_t stopSettleMs = 10;         // after stopping receiver and transmitter
    std::uint32_t resetMs = 2;               // software reset held
    std::uint32_t transceiverResetMs = 100;  // transceiver reset held (newer revisions)
    std::uint32_t linkSetupMs = 10;          // after each link set-up write
    std::uint32_t startSettleMs = 10;        // before and after starting the chip
    std::uint32_t setupFrameMs = 20;         // after the setup frame is handed over
    // Adapter diagnostics: link.
    std::uint32_t linkWaitMs = 3000;         // WaitForLink gives up after this
    std::uint32_t linkPollMs = 10;
    // Adapter diagnostics: MAC test.
    std::uint32_t loopbackSettleMs = 100;    // after the second initialisation
    std::uint32_t loopbackModeMs = 10;       // after internal loopback is switched on
    std::uint32_t loopbackTxTimeoutMs = 500; // a transmit descriptor not back: "Transmit error!"
    std::uint32_t loopbackRxTimeoutMs = 500; // a looped frame not received: "Receive error!"
    std::uint32_t filterWaitMs = 200;        // address filter test
    std::uint32_t displayRefreshMs = 50;     // a running test's texts reach its dialog
    // Adapter diagnostics: transmit-and-receive test.
    std::uint32_t probeWaitMs = 150;         // after each broadcast probe for the echo station
    std::uint32_t echoTimerMs = 100;         // counter display in echo mode
    std::uint32_t pingPongTimerMs = 200;     // counter display and receive time-out ticks
    std::uint32_t rateUpdateMs = 1000;       // rates are computed once more than this passed
    // Adapter diagnostics: how the simulated machine's threads wait for each other.
    std::uint32_t workerIdleBoundMs = 10;    // a worker's pass that found nothing sleeps at most this long for the chip
    std::uint32_t lentLookMs = 10;           // a segment's delivery thread or a chip's pacer, standing aside
                                             // for a thread that waits for the machine, looks again after this
    std::uint32_t pacingEarlyUs = 20;        // a paced frame leaves this long before the link would have carried it
    std::uint32_t peerWaitMs = 20;           // a frame for a peer whose queue stays full this long is lost to it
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
