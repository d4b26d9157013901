// What a simulated machine is made of, for the drivers that reach into it.
#pragma once

#include <memory>
#include <vector>

#include "adapter_chip.h"
#include "dma_arena.h"
#include "machine_wait.h"
#include "drivers/sim_host.h"
#include "ndis_driver.h"
#include "pci_bus.h"

namespace drivers {

inline constexpr std::uint32_t kDmaUnits = 64;

struct SimHost::Parts {
    explicit Parts(const SimSettings& s, std::shared_ptr<Wire> w);

    std::uint32_t readPort(std::uint32_t port);
    void writePort(std::uint32_t port, std::uint32_t value);

    const SimSettings settings;
    std::shared_ptr<Wire> wire;  // outlives the chips attached to it
    DmaArena arena;
    PciBus pci;
    std::vector<std::unique_ptr<AdapterChip>> chips;
    std::unique_ptr<NdisDriver> ndis;  // none when no NDIS driver is bound
    std::unique_ptr<MachineWait> waits;  // first to go: it serves the waits on the chips and wire

private:
    AdapterChip* chipAt(std::uint32_t port, unsigned& csr) const;
};

}  // namespace drivers
