// Settings of the simulated machine behind the adapter drivers: its adapters and the faults
// injected into them. They come from a settings file named by VELT_ADAPTER_SIM_FILE and from
// the variable VELT_ADAPTER_SIM (applied after the file), both as items "key=value" or "key"
// separated by new lines or ';'; '#' starts a comment to the end of its line. The segment that
// the machine's chips join is the folder named by VELT_SEGMENT_DIR (see drivers/segment_wire.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace drivers {

using MacAddress = std::array<std::uint8_t, 6>;

enum class DriverPresence { Present, Missing, NoInterface };
enum class LinkPartner { Down, Half10, Full10, Half100, Full100 };

struct StuckBits {
    unsigned csr = 0;
    std::uint32_t mask = 0;  // bits that always read as 0
};

inline constexpr unsigned kMaxSimAdapters = 12;

struct SimSettings {
    // Machine.
    DriverPresence driver = DriverPresence::Present;  // driver=present|missing|no-interface
    bool driverOpenRefused = false;                   // driver-open=refuse
    unsigned adapters = 1;                            // adapters=0..12 (OV5120 chips on the bus)
    std::uint8_t revision = 0x30;                     // revision=0x30 (PCI revision id)
    MacAddress mac = {0x00, 0x40, 0x05, 0x51, 0x20, 0x01};  // mac=00:40:05:51:20:01 (adapter 0)
    bool ndisBound = true;                            // ndis=bound|none
    bool ndisStopRefused = false;                     // ndis-stop=refuse
    LinkPartner link = LinkPartner::Full100;          // link=down|10half|10full|100half|100full
    std::uint32_t linkDelayMs = 0;                    // link-delay=ms after negotiation restarts
    // Faults.
    bool eepromZeros = false;                         // eeprom=zeros
    unsigned eepromAddressBits = 0;                   // eeprom-bits=6|8 (0: as the variant has)
    std::vector<StuckBits> csrStuck;                  // csr-stuck=n:mask (repeatable)
    std::uint32_t txFifoStuck = 0;                    // txfifo-stuck=mask
    std::uint32_t rxFifoStuck = 0;                    // rxfifo-stuck=mask
    std::uint32_t loopbackDropFrom = 0;               // loopback-drop[=n]: n-th frame on dropped
    bool txHang = false;                              // tx-hang
    bool promiscuousFilter = false;                   // filter=promiscuous
    std::uint32_t txStatusBits = 0;                   // tx-status=bits (into every DES0)
    std::uint32_t rxStatusBits = 0;                   // rx-status=bits
    int dmaAllocLimit = -1;                           // dma-alloc=refuse | dma-alloc-limit=n
    bool dmaFreeRefused = false;                      // dma-free=refuse
    // Wire.
    bool pacing = true;                               // pacing=on|off (frames leave at link speed)
    std::uint32_t segmentDropEvery = 0;               // segment-drop=n: every n-th frame received is lost
    std::uint32_t segmentCorruptEvery = 0;            // segment-corrupt=n: every n-th arrives damaged
    std::uint32_t segmentDelayMs = 0;                 // segment-delay=ms: frames arrive this much later
};

// Applies the items of a settings text; false with a message naming the first bad item.
bool applySimSettings(std::string_view text, SimSettings& settings, std::string& error);

// Settings from the file and the variable; false with a message when either is faulty.
bool loadSimSettingsFromEnvironment(SimSettings& settings, std::string& error);

}  // namespace drivers
