// The in-process `ovnic` driver: port reads and writes on the simulated machine, DMA memory
// from its arena, and the NDIS driver's adapter list, queries and private sets.
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/device.h"

namespace drivers {

// Loads the driver over the machine in force. Empty with lastError set when it cannot be had;
// noInterface tells that it loaded without a device interface (deleting the name unloads it).
std::unique_ptr<DeviceDriver> loadOvnicDriver(std::uint32_t& lastError, bool& noInterface);

}  // namespace drivers
