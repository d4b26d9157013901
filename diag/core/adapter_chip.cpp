// CAdapter's chip part: the PCI scan, configuration reads, CSRs, the serial EEPROM and the
// link state.
#include <algorithm>
#include <chrono>

#include "diag/adapter.h"
#include "platform/timing.h"
#include "drivers/ovnic.h"
#include "platform/thread.h"

namespace diag {

namespace {
constexpr std::uint32_t kPciAddressPort = 0xCF8;
constexpr std::uint32_t kPciDataPort = 0xCFC;
constexpr std::uint32_t kPciEnable = 0x80000000u;
constexpr std::uint32_t kPciBuses = 3;
constexpr std::uint32_t kPciDevices = 32;

// Gives function 0, register 0; callers OR in the rest. Bus 1, device 3 gives 0x80011800.
std::uint32_t configAddressOf(std::uint32_t bus, std::uint32_t device)
{
    return kPciEnable | bus << 16 | device << 11;
}
}  // namespace

// Maps the PCI revision to the variant number that selects the EEPROM size and the CSR6 default.
// An unlisted revision gives 255, which then takes the fallback in both choices.
std::uint8_t chipVariantOf(std::uint8_t revision)
{
    switch (revision) {
    case 0x00: return 4;
    case 0x10: return 5;
    case 0x20: case 0x25: case 0x2A: return 0;
    case 0x30: case 0x35: case 0x3A: return 1;
    case 0x41: return 2;
    case 0x50: return 3;
    default: return 255;
    }
}

// The two values differ in bits 18 and 9, the ones GetLinkState reads for speed and duplex: the
// first stands for 100 full, the second for 10 half.
std::uint32_t defaultCsr6Of(std::uint8_t variant)
{
    return variant == 0 || variant == 1 || variant == 3 ? 0x01A8E202u : 0x01ACE002u;
}

CAdapter::CAdapter() = default;

CAdapter::~CAdapter() { CloseAdapterDriver(); }

bool CAdapter::OpenAdapter()
{
    if (!OpenAdapterDriver()) return false;
    clearRingPointers();
    framesTransmitted = 0;
    framesReceived = 0;
    return true;
}

int CAdapter::DetectAdapter()
{
    ndisBound_ = false;
    // The scan must come first: it selects adapter 0 and so sets the I/O base and variant that the
    // EEPROM read and the CSR defaults depend on.
    const int found = ScanPciBus(kNetworkControllerClass);
    if (found == 0) return 0;
    eepromKind_ = variant_ == 2 || variant_ == 3 ? 1 : 0;
    ReadEeprom();
    SetCsrDefaults();
    for (int i = 0; i < kMaxNdisAdapters; ++i) {
        const NdisAdapterInfo* block = ndisBlocks_[static_cast<std::size_t>(i)].get();
        if (block == nullptr) continue;
        // The address at offset 10 was put there by ReadNdisAdapterInfo. A match with the EEPROM's
        // address ties the chip to its NDIS adapter; if several match, the last stays selected.
        if (std::equal(station_.begin(), station_.end(), block->begin() + 10)) {
            ndisBound_ = true;
            SelectNdisAdapter(static_cast<std::uint16_t>(i));
        }
    }
    return found;
}

int CAdapter::ScanPciBus(std::uint8_t baseClass)
{
    int count = 0;
    for (std::uint32_t bus = 0; bus < kPciBuses; ++bus) {
        for (std::uint32_t device = 0; device < kPciDevices; ++device) {
            if ((ReadPciConfig(0x00, 0, bus, device) & 0xFFFF) != drivers::kOrvaVendorId) continue;
            if ((ReadPciConfig(0x08, 0, bus, device) >> 24) != baseClass) continue;
            ++count;
        }
    }
    // Both fields must be set before the selection, which checks its index against the count and
    // filters by the class.
    adaptersFound_ = count;
    baseClass_ = baseClass;
    if (count > 0) SelectPciAdapter(0);
    return count;
}

// Repeats the walk of ScanPciBus in the same order and with the same filters, so n counts the same
// adapters from 0. An index out of range returns false and changes nothing.
bool CAdapter::SelectPciAdapter(int n)
{
    if (n < 0 || n >= adaptersFound_) return false;
    int seen = 0;
    for (std::uint32_t bus = 0; bus < kPciBuses; ++bus) {
        for (std::uint32_t device = 0; device < kPciDevices; ++device) {
            if ((ReadPciConfig(0x00, 0, bus, device) & 0xFFFF) != drivers::kOrvaVendorId) continue;
            if ((ReadPciConfig(0x08, 0, bus, device) >> 24) != baseClass_) continue;
            if (seen++ != n) continue;
            // ReadAdapterConfig builds on this address, so it is set before the reads below.
            configAddress_ = configAddressOf(bus, device);
            // Bit 0 of a PCI base address register marks I/O space and is not part of the address.
            ioBase_ = static_cast<std::uint16_t>(ReadAdapterConfig(0x10) & 0xFFFE);
            interruptLine_ = static_cast<std::uint16_t>(ReadAdapterConfig(0x3C) & 0xFF);
            revision_ = static_cast<std::uint8_t>(ReadAdapterConfig(0x08) & 0xFF);
            variant_ = chipVariantOf(revision_);
            return true;
        }
    }
    return false;
}

std::uint32_t CAdapter::ReadPciConfig(std::uint32_t reg, std::uint32_t function, std::uint32_t bus,
                                      std::uint32_t device)
{
    // The data port returns the register last named at the address port, so the two accesses must
    // stay together and in this order.
    WriteIoPort(kPciAddressPort, configAddressOf(bus, device) | function << 8 | reg);
    return ReadIoPort(kPciDataPort);
}

std::uint32_t CAdapter::ReadAdapterConfig(std::uint32_t reg)
{
    WriteIoPort(kPciAddressPort, configAddress_ | reg);
    return ReadIoPort(kPciDataPort);
}

// The CSRs lie 8 bytes apart: CSR9 is at ioBase_ + 72.
std::uint32_t CAdapter::ReadCsr(unsigned n) { return ReadIoPort(ioBase_ + 8u * n); }

void CAdapter::WriteCsr(unsigned n, std::uint32_t value) { WriteIoPort(ioBase_ + 8u * n, value); }

// Sends one bit to the EEPROM by setting data in bit 2 and pulsing the clock in bit 1 low, high,
// low. For a 1 the writes are 0x4805, 0x4807, 0x4805.
void CAdapter::clockEepromBit(unsigned bit)
{
    WriteCsr(9, 0x4801 | bit << 2);
    WriteCsr(9, 0x4803 | bit << 2);
    WriteCsr(9, 0x4801 | bit << 2);
}

void CAdapter::ReadEeprom()
{
    const unsigned addressBits = eepromKind_ == 1 ? 8 : 6;
    const unsigned words = eepromKind_ == 1 ? 64 : 32;
    eeprom_.fill(0);
    for (unsigned j = 0; j < words; ++j) {
        WriteCsr(9, 0x4800);
        // After a leading 0 come the start bit 1 and the read opcode 10; the word address follows,
        // highest bit first.
        for (unsigned bit : {0u, 1u, 1u, 0u}) clockEepromBit(bit);
        for (unsigned k = addressBits; k-- > 0;) clockEepromBit(j >> k & 1);
        std::uint32_t word = 0;
        for (int k = 0; k < 16; ++k) {
            WriteCsr(9, 0x4803);
            // The data bit is sampled from bit 3 while the clock is high, and the word arrives
            // highest bit first.
            word = word << 1 | (ReadCsr(9) >> 3 & 1);
            WriteCsr(9, 0x4801);
        }
        WriteCsr(9, 0x4800);
        // Low byte first: a word 0x1234 is stored as 34 12. The station address copied below is
        // therefore words 10 to 12.
        eeprom_[2 * j] = static_cast<std::uint8_t>(word & 0xFF);
        eeprom_[2 * j + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    std::copy(eeprom_.begin() + 20, eeprom_.begin() + 26, station_.begin());
}

void CAdapter::SetCsrDefaults()
{
    csr0Default_ = 0x0000A018;
    csr6Default_ = defaultCsr6Of(variant_);
    csr14Default_ = 0xFFFFFFFF;
}

// Returns the speed in Mbit/s with bit 0 set for full duplex, so 100 full is 101; 0 means no link.
// When CSR14 bit 7 is set the answer comes from CSR20 and carries 0x80 as well: 0xE5 is 0x80 +
// 101, and a bare 0x80 means no known mode.
std::uint8_t CAdapter::GetLinkState()
{
    if ((ReadCsr(14) & 0x80) == 0) {
        if ((ReadCsr(12) & 0x6) == 0x6) return 0;
        const std::uint32_t csr6 = ReadCsr(6);
        const std::uint8_t speed = (csr6 & (1u << 18)) != 0 ? 10 : 100;
        return static_cast<std::uint8_t>(speed | (csr6 >> 9 & 1));
    }
    switch (ReadCsr(20) >> 27 & 0xF) {
    case 1: return 0x8A;
    case 2: return 0x8B;
    case 4: return 0xE4;
    case 8: return 0xE5;
    default: return 0x80;
    }
}

bool CAdapter::WaitForLink()
{
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(platform::timing().linkWaitMs);
    for (;;) {
        // The link counts as up once either bit is clear. The test comes before the time check, so
        // even a limit of 0 reads the register once.
        if ((ReadCsr(12) & 0x6) != 0x6) return true;
        if (std::chrono::steady_clock::now() - start >= limit) return false;
        platform::pause(platform::timing().linkPollMs);
    }
}

}  // namespace diag
