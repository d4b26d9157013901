// The compiler's front half (scanner, token file, parser with the block parsers) over a generated
// 10 MB MIF, beside the time `wc -w` takes on the same file in the same run.
//
//   mif_bench [--write-mif=PATH] [benchmark options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

// Empty until main fills it in, so nothing may be timed before that.
struct Files {
    std::string folder;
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

}  // namespace

int main(int argc, char** argv)
{
    std::string writeTo;
    for (int i = 1; i < argc; ++i) {
        // The prefix is 12 characters long, so --write-mif=a.mif leaves a.mif. If the option is
        // repeated, the last one wins.
        if (std::strncmp(argv[i], "--write-mif=", 12) == 0) {
            writeTo = argv[i] + 12;
        }
    }
    const std::string text = FrontBenchMif(kMifBytes);
    // Only writes the generated text and leaves, before the temporary folder is created or
    // anything is timed.
    if (!writeTo.empty()) {
        std::ofstream(writeTo, std::ios::binary) << text;
        return 0;
    }
    Files& f = files();
    f.folder = (std::filesystem::temp_directory_path() / ("mif_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(f.folder);
    f.mif = f.folder + "/bench.mif";
    f.tok = f.folder + "/bench.tok";
    f.err = f.folder + "/bench.err";
    f.bytes = text.size();
    std::ofstream(f.mif, std::ios::binary) << text;

    // The engine's cache shape.
    MifFreePageCache();
    // Size and slot count are set between freeing the old cache and allocating the new one, so
    // that the allocation uses both.
    MifSetPageSize(16384);
    MifSetPageCacheSlots(3);
    MifAllocPageCache();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // One extra run outside the timing, for the severity printed below; the timed rounds discard
    // theirs.
    const uint32_t value = tokenizeAndParse();
    // The front half beside `wc -w`, taking turns; then tokenizing alone on the same CPU.
    const mifbench::PairedTiming paired = mifbench::timePaired(9, f.mif, [] { tokenizeAndParse(); });
    mifbench::Rounds scanRounds;
    for (int i = 0; i < 9; ++i) {
        // Tokenizing happens inside this process, so its own resource usage gives the CPU time.
        mifbench::timeRound(scanRounds, RUSAGE_SELF, [] {
            tokenize();
            // Closing the error file is counted here, as it is in the front half's rounds.
            MifCloseErrFile();
        });
    }
    const mifbench::Timing front = paired.ours.median();
    const mifbench::Timing wc = paired.wc.median();
    const mifbench::Timing scan = scanRounds.median();
    const double mb = static_cast<double>(f.bytes) / (1024.0 * 1024.0);
    std::printf("\nmedian rounds of 9:\n");
    std::printf("front half (tokenize + parse) of %.1f MB: %.1f ms wall, %.1f ms CPU, %.1f MB/s; highest severity %u\n",
                mb, front.wall * 1000, front.cpu * 1000, mb / front.wall, value);
    std::printf("tokenize alone:                        %.1f ms wall, %.1f ms CPU, %.1f MB/s\n", scan.wall * 1000,
                scan.cpu * 1000, mb / scan.wall);
    std::printf("wc -w on the same file:                %.1f ms wall, %.1f ms CPU, %.1f MB/s\n", wc.wall * 1000,
                wc.cpu * 1000, mb / wc.wall);
    mifbench::printBestRounds("front half", paired);
    // 300 ms for the front half beside 125 ms for wc prints 2.40. The goal is only shown and does
    // not affect the exit code.
    std::printf("front half / wc -w: %.2f wall, %.2f CPU (goal: at most 3); tokenize / wc -w: %.2f CPU\n",
                front.wall / wc.wall, front.cpu / wc.cpu, scan.cpu / wc.cpu);

    benchmark::Shutdown();
    // The cache and the folder are released last, after all runs that use them.
    MifFreePageCache();
    std::filesystem::remove_all(f.folder);
    return 0;
}
