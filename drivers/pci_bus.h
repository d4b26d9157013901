// PCI configuration space behind the address port 0xCF8 and the data port 0xCFC.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace drivers {

inline constexpr std::uint32_t kPciAddressPort = 0xCF8;
inline constexpr std::uint32_t kPciDataPort = 0xCFC;

struct PciFunction {
    std::uint8_t bus = 0;
    std::uint8_t device = 0;
    std::uint8_t function = 0;
    std::array<std::uint32_t, 64> config{};  // read-only to programs
};

class PciBus {
public:
    void add(const PciFunction& function) { functions_.push_back(function); }

    void writeAddress(std::uint32_t value);
    std::uint32_t readAddress() const;
    // The dword the address selects; 0xFFFFFFFF when nothing answers.
    std::uint32_t readData() const;

private:
    mutable std::mutex mutex_;
    std::uint32_t address_ = 0;
    std::vector<PciFunction> functions_;  // fixed once the machine is built
};

}  // namespace drivers
