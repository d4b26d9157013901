// PCI configuration space behind the address and data ports.
#include "pci_bus.h"

namespace drivers {

// Latches the address a program writes, then answers data reads with the configuration dword that
// address selects, so a program writes the address first and reads second.
void PciBus::writeAddress(std::uint32_t value)
{
    std::lock_guard lock(mutex_);
    address_ = value;
}

std::uint32_t PciBus::readAddress() const
{
    std::lock_guard lock(mutex_);
    return address_;
}

std::uint32_t PciBus::readData() const
{
    std::uint32_t address = 0;
    {
        std::lock_guard lock(mutex_);
        address = address_;
    }
    // Bit 31 enables the access: 0x80012000 selects bus 1, device 4, function 0, dword 0.
    if ((address & 0x80000000u) == 0) return 0xFFFFFFFFu;
    const unsigned bus = address >> 16 & 0xFF;
    const unsigned device = address >> 11 & 0x1F;
    const unsigned function = address >> 8 & 0x7;
    const unsigned reg = address >> 2 & 0x3F;
    for (const PciFunction& f : functions_) {
        if (f.bus == bus && f.device == device && f.function == function) return f.config[reg];
    }
    return 0xFFFFFFFFu;
}

}  // namespace drivers
