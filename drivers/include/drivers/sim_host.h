// The simulated machine that the adapter drivers reach: PCI configuration space with the
// adapters and some decoy devices, I/O ports, DMA memory, the adapter's NDIS driver and the
// wire. Programs reach it only through device requests; tests build their own and install it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drivers/sim_settings.h"
#include "drivers/wire.h"

namespace drivers {

struct CsrWrite {
    unsigned csr;
    std::uint32_t value;
    bool operator==(const CsrWrite&) const = default;
};

class SimHost {
public:
    struct Parts;

    // A machine with the given settings; its chips join the wire (a wire of their own if none).
    static std::shared_ptr<SimHost> create(const SimSettings& settings,
                                           std::shared_ptr<Wire> wire = nullptr);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    const SimSettings& settings() const;
    Parts& parts() { return *parts_; }

    // Views for tests.
    std::size_t chipCount() const;
    std::uint16_t ioBase(std::size_t chip) const;
    MacAddress stationAddress(std::size_t chip) const;
    void traceCsrWrites(std::size_t chip, bool on);
    std::vector<CsrWrite> csrWrites(std::size_t chip) const;
    std::vector<MacAddress> perfectFilter(std::size_t chip) const;  // empty until loaded
    std::uint64_t framesSentToWire(std::size_t chip) const;
    bool ndisRunning() const;
    std::size_t dmaUnitsInUse() const;

private:
    explicit SimHost(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

// The machine that device names reach from now on; nullptr goes back to the one the
// environment describes (built at the next open).
void installSimHost(std::shared_ptr<SimHost> host);

// The machine in force; nullptr with a message when the environment's settings are faulty.
std::shared_ptr<SimHost> currentSimHost(std::string& error);

}  // namespace drivers
