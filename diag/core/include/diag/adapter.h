// CAdapter, the diagnostic program's one object for the OV5120 adapter: its driver (device
// requests of `ovnic`), its place on the PCI bus, its EEPROM, its registers and its descriptor
// rings in DMA memory. Every register and configuration access goes through the driver's port
// requests. While a test runs, its worker thread is the object's only user; the counters are
// atomic because the dialogs' timers read them meanwhile.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <memory>
#include <span>

#include "drivers/device.h"
#include "drivers/dma.h"

namespace diag {

inline constexpr int kMaxNdisAdapters = 9;
inline constexpr int kRingSize = 4;
inline constexpr std::uint32_t kDescriptorBytes = 40;
inline constexpr std::uint8_t kNetworkControllerClass = 2;

// Descriptor words (byte offsets in an AdapterDescriptor).
inline constexpr std::uint32_t kDes0 = 0;
inline constexpr std::uint32_t kDes1 = 4;
inline constexpr std::uint32_t kDes2 = 8;
inline constexpr std::uint32_t kDes3 = 12;
inline constexpr std::uint32_t kDescBufferLinear = 16;
inline constexpr std::uint32_t kDescSelfPhysical = 24;
inline constexpr std::uint32_t kDescBufferPhysical = 28;
inline constexpr std::uint32_t kDescNextLinear = 36;

inline constexpr std::uint32_t kOwnedByChip = 0x80000000u;
inline constexpr std::uint32_t kTxControl = 0xE1000000u;    // DES1 of a one-buffer frame
inline constexpr std::uint32_t kRxControl = 0x01000600u;    // DES1: chained, 1536 bytes
inline constexpr std::uint32_t kSetupControl = 0x8B0000C0u; // DES1 of the 192-byte setup frame

using NdisAdapterInfo = std::array<std::uint8_t, 16>;

// Chip variant from the PCI revision id; 255 for an unknown revision.
std::uint8_t chipVariantOf(std::uint8_t revision);
// The default CSR6 of a variant.
std::uint32_t defaultCsr6Of(std::uint8_t variant);

class CAdapter {
public:
    enum class Ring { Tx, Rx };

    CAdapter();
    ~CAdapter();
    CAdapter(const CAdapter&) = delete;
    CAdapter& operator=(const CAdapter&) = delete;

    // ---- driver ----
    bool OpenAdapterDriver();
    std::uint8_t GetNdisAdapterCount();
    void ReadNdisAdapterInfo(std::uint8_t count);
    void SelectNdisAdapter(std::uint16_t index);
    std::uint32_t ReadIoPort(std::uint32_t port);
    bool WriteIoPort(std::uint32_t port, std::uint32_t value);
    bool StopNdisDriver();
    bool RestartNdisDriver();
    std::uint32_t AllocDmaMemory(std::uint32_t units, std::uint32_t* physical);
    bool FreeDmaMemory(std::uint32_t linear);
    void CloseAdapterDriver();

    // ---- chip ----
    bool OpenAdapter();
    int DetectAdapter();
    int ScanPciBus(std::uint8_t baseClass);
    bool SelectPciAdapter(int n);
    std::uint32_t ReadPciConfig(std::uint32_t reg, std::uint32_t function, std::uint32_t bus,
                                std::uint32_t device);
    std::uint32_t ReadAdapterConfig(std::uint32_t reg);
    std::uint32_t ReadCsr(unsigned n);
    void WriteCsr(unsigned n, std::uint32_t value);
    void ReadEeprom();
    void SetCsrDefaults();
    bool AllocRings();
    bool FreeRings();
    void InitAdapter();
    void SendSetupFrame();
    std::uint8_t GetLinkState();
    bool WaitForLink();
    void FillTxBuffers();
    void ResetEchoRings();
    void EchoService();
    void CountTxStatus();
    void CountRxStatus();

    // ---- descriptors and buffers (index 0 to 3 of a ring) ----
    std::uint32_t Des(Ring ring, int index, std::uint32_t offset);
    void SetDes(Ring ring, int index, std::uint32_t offset, std::uint32_t value);
    bool OwnedByChip(Ring ring, int index) { return (Des(ring, index, kDes0) & kOwnedByChip) != 0; }
    void GiveToChip(Ring ring, int index) { SetDes(ring, index, kDes0, kOwnedByChip); }
    bool WriteBuffer(Ring ring, int index, std::uint32_t offset, std::span<const std::uint8_t> bytes);
    bool ReadBuffer(Ring ring, int index, std::uint32_t offset, std::span<std::uint8_t> bytes);
    bool RingsAllocated() const { return descriptorLinear_ != 0; }
    // The chip's writes to DMA memory, counted: a loop that found nothing to do waits for the
    // count to move on from what it read before it looked (at most bound), as a driver waits for
    // the chip's interrupt.
    std::uint32_t ChipWrites();
    void WaitForChipWrite(std::uint32_t seen, std::chrono::microseconds bound);

    // ---- state ----
    bool openResult() const { return openResult_; }
    int ndisAdapterBlocks() const;
    const NdisAdapterInfo* ndisAdapterInfo(int index) const;
    int adaptersFound() const { return adaptersFound_; }
    std::uint32_t configAddress() const { return configAddress_; }
    std::uint16_t ioBase() const { return ioBase_; }
    std::uint16_t interruptLine() const { return interruptLine_; }
    std::uint8_t revision() const { return revision_; }
    std::uint8_t chipVariant() const { return variant_; }
    int eepromKind() const { return eepromKind_; }
    const std::array<std::uint8_t, 128>& eepromImage() const { return eeprom_; }
    const std::array<std::uint8_t, 6>& stationAddress() const { return station_; }
    bool ndisBound() const { return ndisBound_; }
    std::uint32_t csr0Default() const { return csr0Default_; }
    std::uint32_t csr6Default() const { return csr6Default_; }
    std::uint32_t csr14Default() const { return csr14Default_; }

    // Cursors of the rings (next descriptor to use and next to reclaim).
    int txCursor = 0;
    int rxCursor = 0;
    int txReclaim = 0;
    int rxReclaim = 0;
    int framesInFlight = 0;

    // Frame and status counters.
    std::atomic<std::uint32_t> framesTransmitted{0};
    std::atomic<std::uint32_t> framesReceived{0};
    std::atomic<std::uint32_t> txErrorSummary{0};
    std::atomic<std::uint32_t> txUnderflow{0};
    std::atomic<std::uint32_t> txNoCarrier{0};
    std::atomic<std::uint32_t> txCollisions{0};
    std::atomic<std::uint32_t> rxErrorSummary{0};
    std::atomic<std::uint32_t> rxOverflow{0};
    std::atomic<std::uint32_t> rxCrcError{0};

private:
    bool control(std::uint32_t code, std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    std::uint32_t descriptorLinear(Ring ring, int index) const;
    std::uint32_t descriptorPhysical(Ring ring, int index) const;
    void clearRingPointers();
    void clearStatusCounters();
    void clockEepromBit(unsigned bit);

    // Driver part.
    bool openResult_ = false;
    std::array<std::uint8_t, 11> countReply_{};
    std::array<std::unique_ptr<NdisAdapterInfo>, kMaxNdisAdapters> ndisBlocks_;
    drivers::DeviceHandle driver_;
    std::uint32_t lastPortValue_ = 0;

    // PCI.
    int adaptersFound_ = 0;
    std::uint8_t baseClass_ = kNetworkControllerClass;  // of the last scan
    std::uint32_t configAddress_ = 0;
    std::uint16_t ioBase_ = 0;
    std::uint16_t interruptLine_ = 0;
    std::uint8_t revision_ = 0;
    std::uint8_t variant_ = 255;

    // EEPROM.
    int eepromKind_ = 0;
    std::array<std::uint8_t, 128> eeprom_{};
    std::array<std::uint8_t, 6> station_{};
    bool ndisBound_ = false;

    std::uint32_t csr0Default_ = 0x0000A018;
    std::uint32_t csr6Default_ = 0x01ACE002;
    std::uint32_t csr14Default_ = 0xFFFFFFFF;

    // Rings: the descriptor unit and each buffer's unit.
    std::uint32_t descriptorLinear_ = 0;
    std::uint32_t descriptorPhysical_ = 0;
    std::array<std::uint32_t, kRingSize> txBufferLinear_{};
    std::array<std::uint32_t, kRingSize> rxBufferLinear_{};
    std::array<std::uint32_t, kRingSize> txBufferPhysical_{};
    std::array<std::uint32_t, kRingSize> rxBufferPhysical_{};
};

}  // namespace diag
