// What loading one of the machine's drivers finds: the simulated host, or the error of the open.
#include "driver_load.h"

#include <string>

#include "drivers/device.h"

namespace drivers {

std::shared_ptr<SimHost> hostForDriverLoad(std::uint32_t& lastError, bool& noInterface)
{
    // Cleared before any return, so only the NoInterface case leaves it true.
    noInterface = false;
    std::string error;
    std::shared_ptr<SimHost> host = currentSimHost(error);
    if (!host) {
        lastError = kErrorInvalidData;
        return nullptr;
    }
    switch (host->settings().driver) {
    case DriverPresence::Missing:
        lastError = kErrorFileNotFound;
        return nullptr;
    case DriverPresence::NoInterface:
        noInterface = true;
        lastError = kErrorNotSupported;
        return nullptr;
    case DriverPresence::Present:
        break;
    }
    return host;
}

}  // namespace drivers
