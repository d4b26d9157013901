// The waits and polls of the adapter diagnostics. The defaults are the program's own figures;
// tests shorten them, but only while no diagnostic worker runs.
#pragma once

#include <cstdint>

namespace diag {

struct DiagTiming {
    // Chip initialisation.
    std::uint32_t stopSettleMs = 10;         // after stopping receiver and transmitter
    std::uint32_t resetMs = 2;               // software reset held
    std::uint32_t transceiverResetMs = 100;  // transceiver reset held (newer revisions)
    std::uint32_t linkSetupMs = 10;          // after each link set-up write
    std::uint32_t startSettleMs = 10;        // before and after starting the chip
    std::uint32_t setupFrameMs = 20;         // after the setup frame is handed over
    // Link.
    std::uint32_t linkWaitMs = 3000;         // WaitForLink gives up after this
    std::uint32_t linkPollMs = 10;
    // MAC diagnostic.
    std::uint32_t loopbackSettleMs = 100;    // after the second initialisation
    std::uint32_t loopbackModeMs = 10;       // after internal loopback is switched on
    std::uint32_t loopbackTxTimeoutMs = 500; // a transmit descriptor not back: "Transmit error!"
    std::uint32_t loopbackRxTimeoutMs = 500; // a looped frame not received: "Receive error!"
    std::uint32_t filterWaitMs = 200;        // address filter test
    std::uint32_t displayRefreshMs = 50;     // a running test's texts reach its dialog
};

const DiagTiming& timing();
void setTiming(const DiagTiming& profile);

// Installs a profile for a scope, then puts the previous one back.
class TimingOverride {
public:
    explicit TimingOverride(const DiagTiming& profile);
    ~TimingOverride();
    TimingOverride(const TimingOverride&) = delete;
    TimingOverride& operator=(const TimingOverride&) = delete;

private:
    DiagTiming previous_;
};

}  // namespace diag
