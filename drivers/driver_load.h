// What loading one of the machine's drivers finds: the simulated host when the driver is there,
// else the Windows error of the open (and whether the driver loaded without an interface).
#pragma once

#include <cstdint>
#include <memory>

#include "drivers/sim_host.h"

namespace drivers {

std::shared_ptr<SimHost> hostForDriverLoad(std::uint32_t& lastError, bool& noInterface);

}  // namespace drivers
