// A station of the transmit-and-receive tests that only listens on the segment, and what the
// tests tell of the frames it heard: who sent them, to whom, and whether they carry the test
// pattern.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "drivers/wire.h"

namespace diag::test {

inline constexpr std::array<std::uint8_t, 6> kEchoMac = {0x02, 0, 0, 0, 0, 0x0E};
inline constexpr std::array<std::uint8_t, 6> kPingMac = {0x02, 0, 0, 0, 0, 0x0A};

inline bool from(const std::vector<std::uint8_t>& f, const std::array<std::uint8_t, 6>& mac)
{
    return std::equal(mac.begin(), mac.end(), f.begin() + 6);
}

inline bool to(const std::vector<std::uint8_t>& f, const std::array<std::uint8_t, 6>& mac)
{
    return std::equal(mac.begin(), mac.end(), f.begin());
}

// Bytes 12 to the end (without the CRC) hold their offsets, except a marker at 14-15.
inline bool payloadIsTestPattern(const std::vector<std::uint8_t>& f, bool marker)
{
    for (std::size_t i = 12; i + 4 < f.size(); ++i) {
        std::uint8_t want = static_cast<std::uint8_t>(i % 256);
        if (marker && i == 14) want = 0x83;
        if (marker && i == 15) want = 0x38;
        if (f[i] != want) return false;
    }
    return true;
}

// The echo station's answer to a probe of the ping station: 100 bytes and the CRC, no marker.
inline bool isProbeAnswer(const std::vector<std::uint8_t>& f)
{
    return f.size() == 104 && to(f, kPingMac) && from(f, kEchoMac) && payloadIsTestPattern(f, false);
}

// It hears every frame on the segment, keeps the first 4000 and counts the probe answers.
class Sniffer final : public drivers::FrameSink {
public:
    void deliverFrame(std::span<const std::uint8_t> frame) override
    {
        std::vector<std::uint8_t> f(frame.begin(), frame.end());
        std::lock_guard lock(mutex_);
        if (isProbeAnswer(f)) ++probeAnswers_;
        if (frames_.size() < 4000) frames_.push_back(std::move(f));
    }
    std::vector<std::vector<std::uint8_t>> frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // An echo station that answers a probe later than the probe wait makes the ping station
    // probe again; an answer that comes in once the test frames stream is compared as one of
    // them and differs (probes carry no marker). So many compare errors come of that at most.
    std::uint32_t lateProbeAnswers()
    {
        std::lock_guard lock(mutex_);
        return probeAnswers_ > 0 ? probeAnswers_ - 1 : 0;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        frames_.clear();
        probeAnswers_ = 0;
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> frames_;
    std::uint32_t probeAnswers_ = 0;
};

}  // namespace diag::test
