// The install of a generated component (200 groups of 50 attributes, the per-attribute pause at
// 0) into an internal database, beside the compile of the same MIF alone, in one run; then the
// same for a component with one table of 2,000 and of 20,000 rows, whose install must stay linear
// in the rows. The two take turns round by round, so a slow patch of a shared machine falls on
// both; each round's ratio is kept and the minimum, median and maximum are printed (goal: the
// install within 2 times the compile).
//
//   install_bench [--rounds=N] [benchmark options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browse_fixture_engine.h"
#include "database/database.h"
#include "db_fixture_engine.h"
#include "mif/mif.h"
#include "platform/timing.h"

namespace {

constexpr std::uint32_t kGroups = 200;
constexpr std::uint32_t kAttributes = 50;
constexpr std::uint32_t kFewRows = 2000;
constexpr std::uint32_t kManyRows = 20000;

struct Bench {
    std::string folder;
    std::string mif;
    std::string bif;
};

Bench& bench()
{
    static Bench b;
    return b;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The compile alone: MIF to BIF; the BIF is removed outside the clock.
double compileOnce()
{
    const auto start = std::chrono::steady_clock::now();
    const int16_t result = MifCompileFile(bench().mif.c_str(), nullptr);
    const auto end = std::chrono::steady_clock::now();
    if (result != kMifCompileWritten) {
        std::fprintf(stderr, "the generated MIF does not compile (%d)\n", result);
        std::exit(1);
    }
    std::filesystem::remove(bench().bif);
    return seconds(end - start);
}

// The install: compile, read and records (and the compiled BIF removed, as every install does);
// the component is uninstalled outside the clock.
double installOnce(enginetest::OfflineConnection& connection)
{
    std::uint32_t id = 0;
    const auto start = std::chrono::steady_clock::now();
    const DteStatus status = DteDbInstallComponent(bench().mif.c_str(), connection.get(), &id);
    const auto end = std::chrono::steady_clock::now();
    if (status != kDteSuccess) {
        std::fprintf(stderr, "the install failed (0x%X)\n", status);
        std::exit(1);
    }
    DteDbUninstallComponent(id, connection.get());
    return seconds(end - start);
}

void BM_CompileAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.SetIterationTime(compileOnce());
    }
}
BENCHMARK(BM_CompileAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Install(benchmark::State& state)
{
    enginetest::OfflineConnection connection;
    for (auto _ : state) {
        state.SetIterationTime(installOnce(connection));
    }
}
BENCHMARK(BM_Install)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

double middle(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A component whose one table of the given rows fills a keyed template of two attributes.
std::string tableMif(std::uint32_t rows)
{
    std::string t =
        "Start Component\n  Name = \"Generated Table Component\"\n"
        "  Start Group\n    Name = \"ComponentID\"\n    Class = \"DMTF|ComponentID|001\"\n    Id = 1\n"
        "    Start Attribute\n      Id = 1\n      Name = \"Manufacturer\"\n      Type = Displaystring\n"
        "      Value = \"Bench\"\n    End Attribute\n  End Group\n"
        "  Start Group\n    Name = \"Row Template\"\n    Class = \"Bench|Rows|1.0\"\n    Key = 1\n"
        "    Start Attribute\n      Id = 1\n      Name = \"Index\"\n      Type = Integer\n      Value = 0\n"
        "    End Attribute\n"
        "    Start Attribute\n      Id = 2\n      Name = \"Label\"\n      Type = String(32)\n"
        "      Value = \"none\"\n    End Attribute\n  End Group\n"
        "  Start Table\n    Name = \"Rows\"\n    Class = \"Bench|Rows|1.0\"\n    Id = 2\n";
    for (std::uint32_t row = 0; row < rows; ++row) {
        t += "    {" + std::to_string(row) + ", \"row " + std::to_string(row) + "\"}\n";
    }
    return t + "  End Table\nEnd Component\n";
}

// Rounds of the compile and the install of the MIF in the bench's file, in turns; prints the
// medians and the ratio's spread under the heading.
void compareRounds(int rounds, const std::string& heading)
{
    enginetest::OfflineConnection connection;
    std::vector<double> compiles;
    std::vector<double> installs;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const double compile = compileOnce();
        const double install = installOnce(connection);
        compiles.push_back(compile);
        installs.push_back(install);
        ratios.push_back(install / compile);
    }
    std::printf("\n%d rounds, taking turns (%s, %ju bytes of MIF):\n", rounds, heading.c_str(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(bench().mif)));
    std::printf("compile alone: median %.1f ms; install: median %.1f ms\n", middle(compiles) * 1000,
                middle(installs) * 1000);
    std::printf("install / compile per round: min %.2f, median %.2f, max %.2f (goal: at most 2)\n",
                *std::min_element(ratios.begin(), ratios.end()), middle(ratios),
                *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(5, std::atoi(argv[i] + 9));
        }
    }
    Bench& b = bench();
    b.folder = (std::filesystem::temp_directory_path() / ("install_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(b.folder);
    b.mif = b.folder + "/generated.mif";
    b.bif = b.folder + "/generated.bif";
    std::ofstream(b.mif, std::ios::binary) << enginetest::generatedMif("Generated Bench Component", kGroups, kAttributes);

    platform::TimingProfile timing;
    timing.bifAttributePauseMs = 0;
    platform::setTiming(timing);
    // The engine's cache shape.
    MifFreePageCache();
    MifSetPageSize(16384);
    MifSetPageCacheSlots(3);
    MifAllocPageCache();
    MifSetSpecLevel(20);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    compareRounds(rounds, std::to_string(kGroups) + " groups x " + std::to_string(kAttributes) + " attributes");
    for (std::uint32_t rows : {kFewRows, kManyRows}) {
        std::ofstream(b.mif, std::ios::binary | std::ios::trunc) << tableMif(rows);
        compareRounds(rounds, "one table of " + std::to_string(rows) + " rows");
    }

    benchmark::Shutdown();
    MifFreePageCache();
    std::filesystem::remove_all(b.folder);
    return 0;
}
