// runservices: starts every program that the RunServices key names, as the system did at boot.
//   runservices            start them; exit 0 when every one started (or none is registered)
//   runservices --prepare  first make what the simulated machine's own set-up made: the system
//                          folder of `windir`, the RunServices key, and the network class keys
//                          of the simulated adapters (VELT_ADAPTER_SIM, VELT_ADAPTER_SIM_FILE)
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "drivers/sim_settings.h"
#include "platform/net_class.h"
#include "platform/registry.h"
#include "platform/runservices.h"
#include "platform/windows_folder.h"

namespace {

// The NDIS driver file that the set-up of the simulated adapters names.
constexpr std::string_view kAdapterDriverFile = "OV5120.VXD";

bool prepare(platform::Registry& registry) {
    drivers::SimSettings machine;
    std::string error;
    if (!drivers::loadSimSettingsFromEnvironment(machine, error) || !platform::prepareSystemPlaces(registry, error) ||
        !platform::writeNetAdapterKeys(registry, machine.adapters, kAdapterDriverFile, error)) {
        std::fprintf(stderr, "runservices: %s\n", error.c_str());
        return false;
    }
    std::printf("runservices: prepared the system folder %s, the registry %s and %u network adapter%s\n",
                platform::systemFolder().value_or("").c_str(), registry.hivePath().c_str(), machine.adapters,
                machine.adapters == 1 ? "" : "s");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::Registry registry = platform::Registry::openDefault();
    bool preparing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--prepare") == 0) {
            preparing = true;
        } else {
            std::fprintf(stderr, "usage: runservices [--prepare]\n");
            return 2;
        }
    }
    if (preparing && !prepare(registry)) return 1;
    std::vector<platform::ServiceStart> starts;
    const platform::RegStatus status = platform::startRunServices(registry, starts);
    if (status == platform::RegStatus::NotFound) {
        std::printf("runservices: no RunServices key in %s; nothing to start\n",
                    registry.hivePath().c_str());
        return 0;
    }
    if (status != platform::RegStatus::Ok) {
        std::fprintf(stderr, "runservices: cannot read the registry %s (error %d)\n",
                     registry.hivePath().c_str(), static_cast<int>(status));
        return 1;
    }
    int failures = 0;
    for (const platform::ServiceStart& s : starts) {
        if (s.pid > 0) {
            std::printf("runservices: started \"%s\" (%s) as process %d\n", s.valueName.c_str(),
                        s.program.c_str(), static_cast<int>(s.pid));
        } else {
            ++failures;
            std::fprintf(stderr, "runservices: cannot start \"%s\" (%s): %s\n", s.valueName.c_str(),
                         s.command.c_str(), std::strerror(s.error));
        }
    }
    if (starts.empty()) std::printf("runservices: nothing registered to start\n");
    return failures == 0 ? 0 : 1;
}
