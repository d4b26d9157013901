// The in-process `dyovdmi` driver: the agent's adapter list and selection, NDIS queries of the
// selected adapter and the driver's text, over the simulated machine's NDIS driver.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/device.h"

namespace drivers {

// Loads the driver over the machine in force. Empty with lastError set when it cannot be had;
// noInterface tells that it loaded without a device interface (deleting the name unloads it).
std::unique_ptr<DeviceDriver> loadDyovdmiDriver(std::uint32_t& lastError, bool& noInterface);

}  // namespace drivers
