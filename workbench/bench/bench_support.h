// What the benchmarks against a Service Provider in this process share (no Qt here): the engine's
// short polls for their set-up, and a spread of figures reported as its minimum, median and
// maximum.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/timing.h"

namespace workbench::bench {

// Polls of a millisecond, and no pause before a browse scan, after a disconnect or before each
// attribute read from a BIF. Set it (platform::TimingOverride) before the engine starts.
inline platform::TimingProfile quickBenchTiming() {
    platform::TimingProfile t;
    t.pollMs = 1;
    t.scanStartPauseMs = 0;
    t.disconnectSettleMs = 0;
    t.bifAttributePauseMs = 0;
    return t;
}

// Sets the counters <name>_min, <name>_median and <name>_max of the figures; none: no counters.
inline void reportSpread(benchmark::State& state, const std::string& name, std::vector<double> figures) {
    if (figures.empty()) return;
    std::sort(figures.begin(), figures.end());
    state.counters[name + "_min"] = figures.front();
    state.counters[name + "_median"] = figures[figures.size() / 2];
    state.counters[name + "_max"] = figures.back();
}

}  // namespace workbench::bench
