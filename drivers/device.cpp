// The table of device names and the open, request and close of a device by name.
#include "drivers/device.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/ovnic.h"
#include "drivers/dyovdmi.h"
#include "dyovdmi_driver.h"
#include "ovnic_driver.h"

namespace drivers {

namespace {

using Loader = std::unique_ptr<DeviceDriver> (*)(std::uint32_t& lastError, bool& noInterface);

// Opens and closes drivers by name: openDevice compares names in upper case, calls the matching
// entry's loader and wraps the driver in a handle that owns it. Control requests then go straight
// from the handle to the driver. A load that reports no interface leaves only its name in a list
// shared under loadedMutex, which openDevice fills, deviceLoadedWithoutInterface reads and
// deleteDevice empties.
struct DeviceEntry {
    std::string_view name;
    Loader load;
};

// The device names this machine's drivers answer to.
constexpr DeviceEntry kDevices[] = {
    {kOvnicDeviceName, &loadOvnicDriver},
    {kDyovdmiDeviceName, &loadDyovdmiDriver},
};

// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return u;
}

// Names of drivers that loaded without an interface and wait for their name to be deleted.
std::mutex loadedMutex;
std::vector<std::string> loadedWithoutInterface;

}  // namespace

DeviceHandle openDevice(std::string_view name, std::uint32_t& lastError)
{
    const std::string wanted = upper(name);
    for (const DeviceEntry& entry : kDevices) {
        if (upper(entry.name) != wanted) continue;
        bool noInterface = false;
        std::unique_ptr<DeviceDriver> driver = entry.load(lastError, noInterface);
        if (noInterface) {
            std::lock_guard lock(loadedMutex);
            // Each name is kept once however often the open is repeated, so one deleteDevice
            // clears it.
            if (std::find(loadedWithoutInterface.begin(), loadedWithoutInterface.end(), wanted) ==
                loadedWithoutInterface.end()) {
                loadedWithoutInterface.push_back(wanted);
            }
        }
        // The name has to be recorded before this return, since a load without an interface also
        // yields no driver. lastError keeps what the loader set.
        if (!driver) return DeviceHandle{};
        lastError = 0;
        return DeviceHandle(std::move(driver));
    }
    lastError = kErrorFileNotFound;
    return DeviceHandle{};
}

bool deleteDevice(std::string_view name)
{
    const std::string wanted = upper(name);
    std::lock_guard lock(loadedMutex);
    const auto it = std::find(loadedWithoutInterface.begin(), loadedWithoutInterface.end(), wanted);
    if (it == loadedWithoutInterface.end()) return false;
    // A second delete of the same name finds nothing and returns false.
    loadedWithoutInterface.erase(it);
    return true;
}

bool deviceLoadedWithoutInterface(std::string_view name)
{
    const std::string wanted = upper(name);
    std::lock_guard lock(loadedMutex);
    return std::find(loadedWithoutInterface.begin(), loadedWithoutInterface.end(), wanted) !=
           loadedWithoutInterface.end();
}

bool deviceIoControl(const DeviceHandle& device, std::uint32_t code,
                     std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                     std::uint32_t& bytesReturned)
{
    // Zeroed first so that a request on an empty handle reports no bytes.
    bytesReturned = 0;
    if (!device.valid()) return false;
    return device.driver()->control(code, in, out, bytesReturned);
}

}  // namespace drivers
