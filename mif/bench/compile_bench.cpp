// The compiler's front half (scanner, token file, parser with the block parsers) beside the time
// `wc -w` takes on the same file in the same run, on two generated 10 MB MIFs: one of many
// groups of attributes, and the text with tables that the whole-compile benchmark compiles.
// Each is timed in this process (warm: the cache and the process have run before) and with one
// front half per process (cold: a process started for the one pass, as `wc` is), the figure
// the goal is set for.
//
//   mif_bench [--write-mif=PATH] [benchmark options]
//   mif_bench --one-front=PATH --page=SIZE --slots=N   (one front half of PATH, then exit)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bif_bench_mif.h"
#include "front_bench_mif.h"
#include "paired_timing.h"
#include "messages.h"
#include "mif/mif.h"
#include "paged_file.h"
#include "parser.h"
#include "scanner.h"
#include "token_file.h"

namespace {

// Times the scanner alone and the scanner with the parser over one generated MIF, and sets both
// beside wc -w. main writes the source, fills in the shared paths and shapes the page cache before
// any measurement, because the benchmark functions only read that state. Scanner and parser are
// joined by the token file: tokenize writes it, and tokenizeAndParse opens it again for the
// parser. After the registered benchmarks, main repeats the timing in rounds and prints medians
// and ratios.
constexpr std::size_t kMifBytes = 10u * 1024u * 1024u;

struct Files {
    std::string mif;
    std::string tok;
    std::string err;
    std::size_t bytes = 0;
};

Files& files()
{
    static Files f;
    return f;
}

// Resets scanner, messages and token buffers first, so that each round starts from the same state.
// The error file is still open on return, because the parser may follow; the caller has to close
// it.
void tokenize()
{
    MifResetScanner();
    MifResetMessages();
    MifResetTokenBuffers();
    // Without these files the timings would mean nothing, so the program ends here.
    if (MifOpenSource(files().mif) != 0 || MifCreateTokenFile(files().tok) != 0 ||
        MifCreateErrFile(files().err) != 0) {
        std::fprintf(stderr, "cannot open the benchmark files\n");
        std::exit(1);
    }
    MifTokenize();
    MifCloseSource();
    // Closed here so that the parser can open the finished file for reading.
    MifCloseTokenFile();
}

uint32_t tokenizeAndParse()
{
    tokenize();
    // The hooks may be unset, in which case the parser runs without a model to reset.
    const MifModelHooks hooks = MifGetModelHooks();
    if (hooks.resetModel != nullptr) {
        hooks.resetModel();
    }
    // Returned unchanged only when the token file cannot be opened; otherwise the parser's result
    // replaces it.
    uint32_t value = 4000;
    if (MifOpenTokenFile(files().tok) == 0) {
        MifClearPatternMatch();
        MifResetParser();
        value = MifParse();
    }
    MifCloseErrFile();
    MifCloseTokenFile();
    // Clearing the model again is part of each timed round, and keeps one round's model from
    // lasting into the next.
    if (hooks.resetModel != nullptr) {
        hooks.resetModel();
    }
    return value;
}

void BM_Tokenize(benchmark::State& state)
{
    for (auto _ : state) {
        tokenize();
        MifCloseErrFile();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().bytes));
}
// A fixed three iterations, instead of letting the library choose a count.
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TokenizeAndParse(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(tokenizeAndParse());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().bytes));
}
BENCHMARK(BM_TokenizeAndParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WcWords(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(mifbench::runWcWords(files().mif));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().bytes));
}
BENCHMARK(BM_WcWords)->Unit(benchmark::kMillisecond)->Iterations(3);

// The cache shapes: the engine's (three pages of 16384 bytes) for the text of groups, the
// whole-compile benchmark's (its default slots) for the text with tables.
struct CacheShape {
    uint16_t pageSize;
    uint16_t slots;
};
constexpr CacheShape kEngineShape{16384, 3};
constexpr CacheShape kTableShape{16384, 100};

void useCache(CacheShape shape)
{
    MifFreePageCache();
    MifSetPageSize(shape.pageSize);
    MifSetPageCacheSlots(shape.slots);
    MifAllocPageCache();
}

// Points the benchmark's files at the MIF at path (its token file and listing beside it).
void useMif(const std::string& path)
{
    Files& f = files();
    f.mif = path;
    f.tok = path + ".tok";
    f.err = path + ".err";
    f.bytes = std::filesystem::file_size(path);
}

// One front half of the MIF at path in this process, for a cold round; 0 when it ran. The token
// file and the listing stay, as a front half leaves them: the run removes them at its end.
int oneFront(const std::string& path, CacheShape shape)
{
    useMif(path);
    useCache(shape);
    tokenizeAndParse();
    return 0;
}

// Removes what a cold round's front half left (files() names the MIF of the rounds).
void removeFrontFiles()
{
    std::remove(files().tok.c_str());
    std::remove(files().err.c_str());
}

const char* argValue(int argc, char** argv, const char* name)
{
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, n) == 0) {
            return argv[i] + n;
        }
    }
    return nullptr;
}

std::vector<std::string> coldArgs(const std::string& path, CacheShape shape)
{
    return {"--one-front=" + path, "--page=" + std::to_string(shape.pageSize), "--slots=" + std::to_string(shape.slots)};
}

void printFigure(const char* what, const mifbench::PairedTiming& paired)
{
    const mifbench::Timing front = paired.ours.median();
    const mifbench::Timing wc = paired.wc.median();
    std::printf("%s: front half %.1f ms CPU, wc -w %.1f ms CPU; front half / wc -w: %.2f wall, %.2f CPU (goal: at most 3)\n",
                what, front.cpu * 1000, wc.cpu * 1000, front.wall / wc.wall, front.cpu / wc.cpu);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* one = argValue(argc, argv, "--one-front=")) {
        const char* page = argValue(argc, argv, "--page=");
        const char* slots = argValue(argc, argv, "--slots=");
        return oneFront(one, CacheShape{static_cast<uint16_t>(page ? std::atoi(page) : 16384),
                                        static_cast<uint16_t>(slots ? std::atoi(slots) : 100)});
    }
    const std::string text = FrontBenchMif(kMifBytes);
    if (const char* writeTo = argValue(argc, argv, "--write-mif=")) {
        std::ofstream(writeTo, std::ios::binary) << text;
        return 0;
    }
    const std::string folder = (std::filesystem::temp_directory_path() / ("mif_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    const std::string groupsMif = folder + "/bench.mif";
    const std::string tablesMif = folder + "/tables.mif";
    std::ofstream(groupsMif, std::ios::binary) << text;
    std::ofstream(tablesMif, std::ios::binary) << MifBenchGenerateMif(10u << 20);

    useMif(groupsMif);
    useCache(kEngineShape);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const uint32_t value = tokenizeAndParse();
    // The front half beside `wc -w`, taking turns; then tokenizing alone on the same CPU.
    const mifbench::PairedTiming paired = mifbench::timePaired(9, groupsMif, [] { tokenizeAndParse(); }, &removeFrontFiles);
    mifbench::Rounds scanRounds;
    for (int i = 0; i < 9; ++i) {
        mifbench::timeRound(scanRounds, RUSAGE_SELF, [] {
            tokenize();
            MifCloseErrFile();
        });
    }
    const mifbench::Timing front = paired.ours.median();
    const mifbench::Timing wc = paired.wc.median();
    const mifbench::Timing scan = scanRounds.median();
    const double mb = static_cast<double>(files().bytes) / (1024.0 * 1024.0);
    std::printf("\nmedian rounds of 9, the text of groups:\n");
    std::printf("front half (tokenize + parse) of %.1f MB: %.1f ms wall, %.1f ms CPU, %.1f MB/s; highest severity %u\n",
                mb, front.wall * 1000, front.cpu * 1000, mb / front.wall, value);
    std::printf("tokenize alone:                        %.1f ms wall, %.1f ms CPU, %.1f MB/s\n", scan.wall * 1000,
                scan.cpu * 1000, mb / scan.wall);
    std::printf("wc -w on the same file:                %.1f ms wall, %.1f ms CPU, %.1f MB/s\n", wc.wall * 1000,
                wc.cpu * 1000, mb / wc.wall);
    mifbench::printBestRounds("front half", paired);
    std::printf("front half / wc -w: %.2f wall, %.2f CPU (goal: at most 3); tokenize / wc -w: %.2f CPU\n",
                front.wall / wc.wall, front.cpu / wc.cpu, scan.cpu / wc.cpu);

    // The text with tables, in this process and then one front half per process.
    std::printf("\nmedian rounds of 9, the text with tables (the whole-compile benchmark's):\n");
    useMif(tablesMif);
    useCache(kTableShape);
    printFigure("warm, in this process", mifbench::timePaired(9, tablesMif, [] { tokenizeAndParse(); }, &removeFrontFiles));
    useMif(tablesMif);
    const mifbench::PairedTiming cold =
        mifbench::timePairedCold(9, tablesMif, coldArgs(tablesMif, kTableShape), &removeFrontFiles);
    printFigure("cold, one per process", cold);
    mifbench::printBestRounds("front half, cold", cold);
    useMif(groupsMif);
    printFigure("cold, one per process, the text of groups",
                mifbench::timePairedCold(9, groupsMif, coldArgs(groupsMif, kEngineShape), &removeFrontFiles));

    benchmark::Shutdown();
    MifFreePageCache();
    std::filesystem::remove_all(folder);
    return 0;
}
