// Device requests by name, the way a program reaches a dynamically loaded driver: open the
// device name (which loads the driver), send numbered requests with one buffer in and one out,
// close the handle (which unloads it). The names reach in-process driver objects.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace drivers {

// Last-error values of a failed open.
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorNotSupported = 50;  // loaded, but no device interface

class DmaAccess;

// One loaded driver as a program talks to it.
class DeviceDriver {
public:
    virtual ~DeviceDriver() = default;
    // Handles one request. The two buffers may be the same bytes: a driver takes all of its
    // input before it writes its output, and never touches a byte beyond either span.
    virtual bool control(std::uint32_t code, std::span<const std::uint8_t> in,
                         std::span<std::uint8_t> out, std::uint32_t& bytesReturned) = 0;
    // The driver's DMA memory as the program sees it (by linear address), when it has any.
    virtual DmaAccess* memory() { return nullptr; }
};

// An open device; closing it (destruction) unloads the driver.
class DeviceHandle {
public:
    DeviceHandle() = default;
    explicit DeviceHandle(std::unique_ptr<DeviceDriver> driver) : driver_(std::move(driver)) {}
    DeviceHandle(DeviceHandle&&) noexcept = default;
    DeviceHandle& operator=(DeviceHandle&&) noexcept = default;

    bool valid() const { return driver_ != nullptr; }
    explicit operator bool() const { return valid(); }
    void close() { driver_.reset(); }
    DeviceDriver* driver() const { return driver_.get(); }

private:
    std::unique_ptr<DeviceDriver> driver_;
};

// Opens a device name ("\\.\OVNIC.VXD"; case does not matter). On failure the handle is
// empty and lastError tells why: kErrorFileNotFound (no such driver), kErrorNotSupported (the
// driver loaded but offers no device interface; deleteDevice unloads it), kErrorInvalidData
// (the simulated machine's settings are faulty).
DeviceHandle openDevice(std::string_view name, std::uint32_t& lastError);

// Deletes a device name, which unloads a driver that loaded without a device interface.
// False when nothing of that name was loaded.
bool deleteDevice(std::string_view name);

// True while a driver of that name is loaded without an interface (waiting for deleteDevice).
bool deviceLoadedWithoutInterface(std::string_view name);

// Sends one request; false when the handle is empty or the driver refuses the request.
bool deviceIoControl(const DeviceHandle& device, std::uint32_t code,
                     std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                     std::uint32_t& bytesReturned);

}  // namespace drivers
