// The agent's state, all in one place. The adapter part is shared with the component-interface
// callbacks, which run on the client library's threads: the table, the driver and the current
// row are used under adapterLock, so that one callback's adapter selection and its queries never
// interleave with another's. The registration part belongs to the window's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "agent/adapter_access.h"
#include "dmi/dmitypes.h"
#include "drivers/device.h"

namespace agent {

struct AgentState {
    // Adapter access.
    std::mutex adapterLock;
    AdapterTable table;
    drivers::DeviceHandle driver;
    std::uint8_t currentRow = 0;
    // Callbacks that have entered and not yet returned.
    std::atomic<int> callbacksInFlight{0};

    // Registration.
    ConnectionInfo* connection = nullptr;  // kept while the component interface is registered
    DmiHandle managementHandle = 0;        // the last session opened; kept after DmiUnregister
    std::string specLevel;                 // from DmiGetVersion, replaced by DmiRegisterCi's
    std::string description;               // the SP's description from DmiGetVersion
    DmiId componentId = 0;
    DmiHandle ciHandle = 0;
    unsigned retryCount = 0;
    unsigned reregisterFailures = 0;  // failed attempts to register again since the registration was lost
    int exitCode = 0;  // the program's exit status: 1 after a fatal failure
    std::string programFolder;  // where orva.mif is looked for; "" means the program's own
};

AgentState& agentState();

// Closes the driver, releases the connection and clears everything (start of a test).
void resetAgentState();

}  // namespace agent
