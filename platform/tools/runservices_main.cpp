// runservices: starts every program that the RunServices key names, as the system did at boot.
//   runservices            start them; exit 0 when every one started (or none is registered)
//   runservices --prepare  make the RunServices key and the system folder of `windir` first
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/runservices.h"

int main(int argc, char** argv) {
    platform::Registry registry = platform::Registry::openDefault();
    bool prepare = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--prepare") == 0) {
            prepare = true;
        } else {
            std::fprintf(stderr, "usage: runservices [--prepare]\n");
            return 2;
        }
    }
    if (prepare) {
        std::string error;
        if (!platform::prepareSystemPlaces(registry, error)) {
            std::fprintf(stderr, "runservices: %s\n", error.c_str());
            return 1;
        }
    }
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
