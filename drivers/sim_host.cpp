// The simulated machine: its adapters and decoy devices on the PCI bus, its I/O ports, and the
// one machine that device requests reach.
#include "drivers/sim_host.h"

#include <cstdlib>
#include <mutex>

#include "drivers/ovnic.h"
#include "drivers/segment_wire.h"

#include "sim_host_parts.h"

namespace drivers {

namespace {

// Builds a machine from its settings and routes port accesses to what answers there. Parts sets up
// the arena and wire first, then a chip and a PCI function per adapter, then the optional NDIS
// driver and the wait object, which get pointers to those chips. A port access goes to the PCI
// registers or else to the chip whose port range holds it. One shared host, guarded by a mutex, is
// installed by a caller or built from the environment on request.
struct Placement {
    std::uint8_t bus;
    std::uint8_t device;
    std::uint16_t ioBase;
};

// Where the n-th OV5120 adapter sits: the first on bus 1, the others on buses 2 and 1 in turn.
Placement placementOf(unsigned n)
{
    if (n == 0) return {1, 4, 0xE800};
    // n = 1 gives bus 2, device 6, ports from 0xE700; n = 2 gives bus 1, device 7, ports from
    // 0xE600. Device numbers grow with n, so adapters on one bus stay apart.
    return {static_cast<std::uint8_t>(n % 2 == 1 ? 2 : 1), static_cast<std::uint8_t>(5 + n),
            static_cast<std::uint16_t>(0xE800 - 0x100 * n)};
}

PciFunction makeFunction(std::uint8_t bus, std::uint8_t device, std::uint8_t function,
                         std::uint16_t vendor, std::uint16_t deviceId, std::uint32_t classRev,
                         std::uint32_t bar0)
{
    PciFunction f;
    f.bus = bus;
    f.device = device;
    f.function = function;
    f.config[0] = static_cast<std::uint32_t>(deviceId) << 16 | vendor;
    f.config[1] = 0x02800005;
    f.config[2] = classRev;
    f.config[3] = 0x00002000;
    f.config[4] = bar0;
    f.config[15] = 0x0000010B;  // interrupt pin A, line 11
    return f;
}

// Devices the scan must pass over: bridges, a maker's device of another class, a network
// controller of another maker, the maker's controller on function 1 and on bus 3.
void addDecoys(PciBus& pci)
{
    pci.add(makeFunction(0, 0, 0, 0x8086, 0x7190, 0x06000003, 0));
    pci.add(makeFunction(0, 7, 0, 0x8086, 0x7110, 0x06010002, 0));
    pci.add(makeFunction(0, 9, 0, kOrvaVendorId, 0x5121, 0x07800010, 0xD801));
    pci.add(makeFunction(0, 11, 0, 0x10B7, 0x9050, 0x02000000, 0xD001));
    pci.add(makeFunction(0, 12, 0, 0x1033, 0x0035, 0x0C031041, 0));
    pci.add(makeFunction(0, 12, 1, kOrvaVendorId, 0x5120, 0x02000030, 0xDC01));
    pci.add(makeFunction(3, 1, 0, kOrvaVendorId, 0x5120, 0x02000030, 0xD401));
}

std::mutex hostMutex;
std::shared_ptr<SimHost> hostInForce;

}  // namespace

SimHost::Parts::Parts(const SimSettings& s, std::shared_ptr<Wire> w)
    : settings(s),
      wire(w ? std::move(w) : std::make_shared<LoopbackWire>()),
      arena(kDmaUnits, s.dmaAllocLimit, s.dmaFreeRefused)
{
    addDecoys(pci);
    std::vector<NdisAdapter> bound;
    for (unsigned i = 0; i < s.adapters; ++i) {
        const Placement place = placementOf(i);
        ChipConfig config;
        config.ioBase = place.ioBase;
        config.revision = s.revision;
        config.mac = s.mac;
        // Consecutive adapters differ in the last address byte only, with no carry: from 0xFE the
        // third adapter gets 0x00.
        config.mac[5] = static_cast<std::uint8_t>(config.mac[5] + i);
        chips.push_back(std::make_unique<AdapterChip>(config, s, arena.physical(), wire.get()));
        // Bit 0 set marks the base address as I/O space, so ports from 0xE800 read back as 0xE801.
        pci.add(makeFunction(place.bus, place.device, 0, kOrvaVendorId, 0x5120,
                             0x02000000u | s.revision, place.ioBase | 1u));
        bound.push_back({chips.back().get(), place.bus, place.device});
    }
    if (s.ndisBound) ndis = std::make_unique<NdisDriver>(std::move(bound), s);
    std::vector<AdapterChip*> served;
    for (const auto& chip : chips) served.push_back(chip.get());
    // The cast yields null for a wire that is not a SegmentWire, so the wait object gets a segment
    // only when there is one.
    waits = std::make_unique<MachineWait>(arena, std::move(served), dynamic_cast<SegmentWire*>(wire.get()));
}

// Registers lie 8 ports apart, so offset 0x48 is CSR 9. A port between registers gives null and
// leaves csr as it was; a read there then returns all ones and a write is dropped.
AdapterChip* SimHost::Parts::chipAt(std::uint32_t port, unsigned& csr) const
{
    for (const auto& chip : chips) {
        if (port >= chip->ioBase() && port < chip->ioBase() + kCsrSpan) {
            const std::uint32_t offset = port - chip->ioBase();
            if (offset % 8 != 0) return nullptr;
            csr = offset / 8;
            return chip.get();
        }
    }
    return nullptr;
}

std::uint32_t SimHost::Parts::readPort(std::uint32_t port)
{
    if (port == kPciAddressPort) return pci.readAddress();
    if (port == kPciDataPort) return pci.readData();
    unsigned csr = 0;
    if (AdapterChip* chip = chipAt(port, csr)) return chip->readCsr(csr);
    return 0xFFFFFFFFu;
}

// The data port has no case here, so configuration dwords cannot be changed through it.
void SimHost::Parts::writePort(std::uint32_t port, std::uint32_t value)
{
    if (port == kPciAddressPort) return pci.writeAddress(value);
    unsigned csr = 0;
    if (AdapterChip* chip = chipAt(port, csr)) chip->writeCsr(csr, value);
}

SimHost::SimHost(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
SimHost::~SimHost() = default;

std::shared_ptr<SimHost> SimHost::create(const SimSettings& settings, std::shared_ptr<Wire> wire)
{
    return std::shared_ptr<SimHost>(new SimHost(std::make_unique<Parts>(settings, std::move(wire))));
}

const SimSettings& SimHost::settings() const { return parts_->settings; }
std::size_t SimHost::chipCount() const { return parts_->chips.size(); }
// at() throws std::out_of_range for an index not below chipCount(), here and in the per-chip
// accessors below.
std::uint16_t SimHost::ioBase(std::size_t chip) const { return parts_->chips.at(chip)->ioBase(); }
MacAddress SimHost::stationAddress(std::size_t chip) const
{
    return parts_->chips.at(chip)->stationAddress();
}
void SimHost::traceCsrWrites(std::size_t chip, bool on) { parts_->chips.at(chip)->traceCsrWrites(on); }
std::vector<CsrWrite> SimHost::csrWrites(std::size_t chip) const
{
    return parts_->chips.at(chip)->csrWrites();
}
std::vector<MacAddress> SimHost::perfectFilter(std::size_t chip) const
{
    return parts_->chips.at(chip)->perfectFilter();
}
std::uint64_t SimHost::framesSentToWire(std::size_t chip) const
{
    return parts_->chips.at(chip)->framesSentToWire();
}
bool SimHost::ndisRunning() const { return parts_->ndis != nullptr && parts_->ndis->running(); }
std::size_t SimHost::dmaUnitsInUse() const { return parts_->arena.unitsInUse(); }

// Replaces the host for later requests; callers holding the earlier one keep it alive through
// their shared_ptr. Installing null makes the next request build a host from the environment.
void installSimHost(std::shared_ptr<SimHost> host)
{
    std::lock_guard lock(hostMutex);
    hostInForce = std::move(host);
}

// The lock is held through the build, so simultaneous first callers get the same host. A failure
// returns null and leaves hostInForce empty, so the next call tries again.
std::shared_ptr<SimHost> currentSimHost(std::string& error)
{
    std::lock_guard lock(hostMutex);
    if (!hostInForce) {
        SimSettings settings;
        if (!loadSimSettingsFromEnvironment(settings, error)) return nullptr;
        std::shared_ptr<Wire> wire;
        // An unset or empty variable leaves wire null, which Parts turns into a loopback.
        if (const char* folder = std::getenv(kSegmentDirVariable); folder != nullptr && *folder != 0) {
            wire = SegmentWire::open(folder, segmentFaultsOf(settings), error);
            if (!wire) return nullptr;
        }
        hostInForce = SimHost::create(settings, std::move(wire));
    }
    return hostInForce;
}

}  // namespace drivers
