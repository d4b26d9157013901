// The simulated chip: construction, its EEPROM contents, and the calls the machine makes.
#include "adapter_chip.h"

#include <algorithm>

#include "chip_bits.h"
#include "platform/timing.h"

namespace drivers {

using namespace chipbits;

namespace {

// The EEPROM's address width follows from the chip revision, and is used only when the settings
// give none. Six bits reach 64 words.
unsigned eepromBitsFor(std::uint8_t revision)
{
    return revision == 0x41 || revision == 0x50 ? 8 : 6;
}

std::vector<std::uint16_t> eepromContents(const MacAddress& mac, bool zeros)
{
    std::vector<std::uint16_t> words(64, 0);
    if (zeros) return words;
    words[0] = 0x4F56;  // maker
    words[1] = 0x5120;  // device
    words[2] = 0x0100;  // format version
    words[3] = 0x0001;  // one adapter on the card
    // The first byte goes in the low half: 00 then 11 (hex) gives 0x1100. stationAddress() undoes
    // this.
    words[10] = static_cast<std::uint16_t>(mac[0] | mac[1] << 8);
    words[11] = static_cast<std::uint16_t>(mac[2] | mac[3] << 8);
    words[12] = static_cast<std::uint16_t>(mac[4] | mac[5] << 8);
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 63; ++i) sum = static_cast<std::uint16_t>(sum + words[i]);
    // The complement makes all 64 words add up to 0xFFFF in 16-bit arithmetic.
    words[63] = static_cast<std::uint16_t>(~sum);
    return words;
}


}  // namespace

AdapterChip::AdapterChip(const ChipConfig& config, const SimSettings& settings,
                         DmaAccess& memory, Wire* wire)
    : config_(config),
      settings_(settings),
      pacingEarly_(platform::timing().pacingEarlyUs),
      lentLook_(platform::timing().lentLookMs),
      memory_(memory),
      wire_(wire),
      eeprom_(eepromContents(config.mac, settings.eepromZeros),
              settings.eepromAddressBits != 0 ? settings.eepromAddressBits
                                              : eepromBitsFor(config.revision))
{
    for (const StuckBits& s : settings_.csrStuck) {
        if (s.csr < kCsrCount) stuck_[s.csr] |= s.mask;
    }
    resetLocked();
    if (settings_.pacing && wire_ != nullptr) pacer_ = std::thread([this] { pacerLoop(); });
    if (wire_ != nullptr) wire_->attach(*this);
}

AdapterChip::~AdapterChip()
{
    if (pacer_.joinable()) {
        {
            // Setting the flag under the mutex keeps the pacer from missing it between its check
            // and its wait. The lock is dropped before join() so that the thread can take it and
            // finish.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        pacerWake_.notify_all();
        pacer_.join();
    }
    if (wire_ != nullptr) wire_->detach(*this);
}

// Built from the EEPROM words and not from config_, so the eepromZeros setting shows here.
MacAddress AdapterChip::stationAddress() const
{
    std::lock_guard lock(mutex_);
    MacAddress mac{};
    for (unsigned i = 0; i < 3; ++i) {
        const std::uint16_t w = eeprom_.word(10 + i);
        mac[2 * i] = static_cast<std::uint8_t>(w & 0xFF);
        mac[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
    }
    return mac;
}

std::uint32_t AdapterChip::readCsr(unsigned n)
{
    std::lock_guard lock(mutex_);
    if (n >= kCsrCount) return 0xFFFFFFFFu;
    // Bits in the stuck mask read as zero, whatever the register holds.
    return readLocked(n) & ~stuck_[n];
}

void AdapterChip::writeCsr(unsigned n, std::uint32_t value)
{
    std::unique_lock lock(mutex_);
    if (n >= kCsrCount) return;
    if (trace_ && csrWrites_.size() < kTraceCap) csrWrites_.push_back({n, value});
    writeLocked(n, value);
    if (!outbox_.empty()) handOverLocked(lock);
}

void AdapterChip::deliverFrame(std::span<const std::uint8_t> frame)
{
    std::lock_guard lock(mutex_);
    receiveLocked(frame);
}

void AdapterChip::loadPerfectFilter(const std::array<MacAddress, 16>& addresses)
{
    std::lock_guard lock(mutex_);
    filter_ = addresses;
    filterLoaded_ = true;
}

bool AdapterChip::linkUp()
{
    std::lock_guard lock(mutex_);
    return linkUpLocked();
}

std::uint32_t AdapterChip::linkSpeedMbps()
{
    std::lock_guard lock(mutex_);
    return linkUpLocked() ? activeSpeedLocked() : 0;
}

void AdapterChip::traceCsrWrites(bool on)
{
    std::lock_guard lock(mutex_);
    trace_ = on;
    // Cleared when switching off too, so fetch the trace first.
    csrWrites_.clear();
}

std::vector<CsrWrite> AdapterChip::csrWrites() const
{
    std::lock_guard lock(mutex_);
    return csrWrites_;
}

std::vector<MacAddress> AdapterChip::perfectFilter() const
{
    std::lock_guard lock(mutex_);
    // Empty until a filter has been loaded, then always 16 entries.
    if (!filterLoaded_) return {};
    return {filter_.begin(), filter_.end()};
}

std::uint64_t AdapterChip::framesSentToWire() const
{
    std::lock_guard lock(mutex_);
    return framesToWire_;
}

std::uint64_t AdapterChip::framesReceived() const
{
    std::lock_guard lock(mutex_);
    return framesReceived_;
}

AdapterChip::ReceiveCounters AdapterChip::receiveCounters() const
{
    // One lock for the whole copy keeps the counters consistent with each other.
    std::lock_guard lock(mutex_);
    return receiveCounters_;
}

std::uint64_t AdapterChip::framesTransmitted() const
{
    std::lock_guard lock(mutex_);
    return framesTransmitted_;
}

}  // namespace drivers
