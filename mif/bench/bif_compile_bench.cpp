// The whole compile (MIF to BIF) of a generated 10 MB MIF and the read-back of its BIF, beside
// `wc -w` on the same file in the same run: timed in this process (warm) and with one compile
// per process (cold: a process started for the one compile, as `wc` is), the figure the goal is
// set for.
//
//   mif_back_bench [benchmark options]
//   mif_back_bench --one-compile=PATH   (one compile of PATH, then exit)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "bif_bench_mif.h"
#include "paired_timing.h"
#include "mif/bif.h"
#include "mif/mif.h"

namespace {

// Measures the whole compile of one generated MIF, the reading back of its BIF, and wc -w on the
// same source as a yardstick. The first call of files() writes the source and sets up the
// compiler's page cache, and the folder is removed when the program ends. The compile is given no
// output name, and the read-back expects the result as bench.bif beside the source. Once the
// registered benchmarks are done, main times compile and wc in turns and prints their ratio.
struct BenchFiles {
    std::filesystem::path dir;
    std::string mif, bif;
    std::size_t size = 0;

    BenchFiles() {
        // The process id keeps runs at the same time out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("mif-back-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        mif = (dir / "bench.mif").string();
        bif = (dir / "bench.bif").string();
        std::string text = MifBenchGenerateMif(10u << 20);
        size = text.size();
        // The temporary stream closes at the end of this statement, so the text is written out
        // before a compile opens it.
        std::ofstream(mif, std::ios::binary) << text;
        // The token file of a 10 MB text needs more than 65536 pages of 512 bytes.
        MifSetPageSize(16384);
        // Allocated after the page size is set. With 16384 bytes, 65536 pages reach 1 GiB, against
        // 32 MiB with 512.
        MifAllocPageCache();
    }
    ~BenchFiles() {
        // The overload with an error code does not throw when removal fails, which matters in a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

BenchFiles& files() {
    static BenchFiles f;
    return f;
}

void WcWords(benchmark::State& state) {
    for (auto _ : state)
        if (!mifbench::runWcWords(files().mif)) state.SkipWithError("wc -w failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().size));
}

void CompileMifToBif(benchmark::State& state) {
    for (auto _ : state)
        if (MifCompileFile(files().mif.c_str(), nullptr) != 0) state.SkipWithError("compile failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files().size));
}

// Walks every record and value of the BIF.
std::uint64_t walk(const BifImage& image) {
    // Counts the attribute values and table cells visited, giving the caller a result to keep
    // alive. A table of 40 rows with four cells adds 160 on top of its attributes. An unreadable
    // root or group ends the walk with 0.
    std::uint64_t seen = 0;
    BifRoot root;
    if (BifReadRoot(image, root) != BifStatus::Ok) return 0;
    for (std::uint32_t g = 0; g < root.groupCount; ++g) {
        BifGroup group;
        if (BifReadGroup(image, BifElementOffset(root.groupTable, g, kBifGroupSize), group) != BifStatus::Ok) return 0;
        std::string text;
        BifReadString(image, group.name, text);
        for (std::uint32_t a = 0; a < group.attributeCount; ++a) {
            BifAttribute attribute;
            BifReadAttribute(image, BifElementOffset(group.attributeTable, a, kBifAttributeSize), attribute);
            BifReadString(image, attribute.name, text);
            BifValue value;
            BifReadValue(image, attribute.value, attribute.dataType, attribute.instrumented != 0, value);
            seen += 1;
        }
        std::vector<std::vector<BifTableCell>> rows;
        BifReadTableRows(image, group, rows);
        for (const auto& row : rows)
            for (const BifTableCell& cell : row) {
                BifValue value;
                BifReadValue(image, cell.value, kMifTypeInteger, cell.instrumented != 0, value);
                seen += 1;
            }
    }
    return seen;
}

void ReadBifBack(benchmark::State& state) {
    // Compiles once outside the timed loop, so this benchmark also works when a filter leaves out
    // CompileMifToBif.
    if (MifCompileFile(files().mif.c_str(), nullptr) != 0) {
        state.SkipWithError("compile failed");
        return;
    }
    std::uint64_t bifSize = std::filesystem::file_size(files().bif);
    for (auto _ : state) {
        // Opening the image is part of the measured time, and the handle is released at the end of
        // each round.
        BifImageHandle image = BifOpenImage(files().bif);
        if (!image) state.SkipWithError("open failed");
        else benchmark::DoNotOptimize(walk(*image));
    }
    // The rate counts BIF bytes, whereas the other two benchmarks count MIF bytes, so the rates do
    // not compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bifSize));
    state.counters["bif_MB"] = static_cast<double>(bifSize) / 1e6;
}

}  // namespace

// Wall time is used for all three, since the work of wc is done outside this process and would be
// missing from its own CPU time.
BENCHMARK(WcWords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CompileMifToBif)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadBifBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// One compile of the MIF at path in this process, with the benchmark's cache shape.
int oneCompile(const char* path) {
    MifSetPageSize(16384);
    MifAllocPageCache();
    const int16_t result = MifCompileFile(path, nullptr);
    MifFreePageCache();
    return result == 0 ? 0 : 1;
}

void printFigure(const char* what, const mifbench::PairedTiming& paired) {
    const mifbench::Timing ours = paired.ours.median();
    const mifbench::Timing wc = paired.wc.median();
    std::printf("%s: whole compile %.1f ms CPU, wc -w %.1f ms CPU; whole compile / wc -w: %.2f wall, %.2f CPU (goal: at most 4)\n",
                what, ours.cpu * 1000, wc.cpu * 1000, ours.wall / wc.wall, ours.cpu / wc.cpu);
}

// After the benchmarks, the whole compile beside `wc -w`, taking turns on one CPU.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--one-compile=", 14) == 0) return oneCompile(argv[i] + 14);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const mifbench::PairedTiming paired = mifbench::timePaired(9, files().mif, [] {
        if (MifCompileFile(files().mif.c_str(), nullptr) != 0) std::fprintf(stderr, "compile failed\n");
    });
    const mifbench::Timing ours = paired.ours.median();
    const mifbench::Timing wc = paired.wc.median();
    const double mb = static_cast<double>(files().size) / (1024.0 * 1024.0);
    std::printf("\nmedian rounds of 9:\n");
    std::printf("whole compile (MIF to BIF) of %.1f MB: %.1f ms wall, %.1f ms CPU, %.1f MB/s\n", mb, ours.wall * 1000,
                ours.cpu * 1000, mb / ours.wall);
    std::printf("wc -w on the same file:                %.1f ms wall, %.1f ms CPU, %.1f MB/s\n", wc.wall * 1000,
                wc.cpu * 1000, mb / wc.wall);
    mifbench::printBestRounds("whole compile", paired);
    std::printf("whole compile / wc -w: %.2f wall, %.2f CPU (goal: at most 4)\n", ours.wall / wc.wall,
                ours.cpu / wc.cpu);
    const mifbench::PairedTiming cold = mifbench::timePairedCold(9, files().mif, {"--one-compile=" + files().mif});
    printFigure("cold, one per process", cold);
    mifbench::printBestRounds("whole compile, cold", cold);
    benchmark::Shutdown();
    return 0;
}
