// What the window benchmarks share: the statistics they report beside the median, and a main that
// runs them on an offscreen application.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace workbench::bench {

inline double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
inline double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

inline int runOffscreen(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace workbench::bench
