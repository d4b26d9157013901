// The network device class keys of the simulated machine's adapters.
#include "platform/net_class.h"

#include <cstdio>

namespace platform {
namespace {

std::string numberText(unsigned number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", number % (kLastNetClassNumber + 1));
    return digits;
}

std::string failure(std::string_view what, const std::string& key, RegStatus status) {
    return std::string(what) + " " + key + " (registry error " + std::to_string(static_cast<int>(status)) + ")";
}

}  // namespace

std::string netClassKey(unsigned number) { return std::string(kNetClassKey) + "\\" + numberText(number); }

bool writeNetAdapterKeys(Registry& registry, unsigned count, std::string_view driverFile, std::string& error) {
    for (unsigned n = 0; n < count && n <= kLastNetClassNumber; ++n) {
        const std::string key = netClassKey(n);
        if (RegStatus s = registry.createKey(key); s != RegStatus::Ok) {
            error = failure("cannot create the key", key, s);
            return false;
        }
        if (RegStatus s = registry.setString(key, kDeviceVxDsValue, driverFile); s != RegStatus::Ok) {
            error = failure("cannot write \"DeviceVxDs\" of", key, s);
            return false;
        }
    }
    // Keys of adapters the machine no longer has.
    for (unsigned n = count; n <= kLastNetClassNumber && registry.openKey(netClassKey(n)) == RegStatus::Ok; ++n) {
        if (RegStatus s = registry.deleteKey(kNetClassKey, numberText(n)); s != RegStatus::Ok) {
            error = failure("cannot remove the key", netClassKey(n), s);
            return false;
        }
    }
    return true;
}

}  // namespace platform
