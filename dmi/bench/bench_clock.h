// The one clock of the dmi benchmark: a step run over and over for a given time.
#pragma once

#include <chrono>
#include <cstdint>

namespace dmibench {

// Runs `step` (which returns false on failure) until `seconds` have passed; steps per second, or
// 0 when a step failed.
template <typename Step>
double ratePerSecond(double seconds, Step&& step) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::uint64_t n = 0;
    for (auto now = start; now < end; now = Clock::now()) {
        for (int i = 0; i < 32; ++i) {
            if (!step()) return 0;
            ++n;
        }
    }
    return static_cast<double>(n) / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace dmibench
