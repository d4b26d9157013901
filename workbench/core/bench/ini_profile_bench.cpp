// Reading the workbench's profile: IniProfile over profiles of 30,000 entries and of 1 MiB,
// against a plain read of the same file's lines (the least a reader of it must do). The figure
// is the ratio of the two; the per-entry cost stays the same however large the profile grows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "workbench/ini_profile.h"

namespace {

// A profile of one section holding every entry (the reader's hardest case: each entry is looked
// for among all before it), written once per size into a scratch folder.
class ProfileFile {
public:
    explicit ProfileFile(std::size_t bytes) {
        char pattern[] = "/tmp/velt2-profile-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        path_ = folder_ + "/velt2.ini";
        std::ofstream out(path_, std::ios::binary);
        std::size_t written = 0;
        for (std::size_t n = 0; written < bytes; ++n) {
            std::string line = n == 0 ? "[Section0]\n" : "";
            line += "Entry" + std::to_string(n) + "=value of entry " + std::to_string(n) + "\n";
            if (written + line.size() > bytes) break;
            out << line;
            written += line.size();
            entries_ = n + 1;
        }
    }
    ~ProfileFile() {
        std::remove(path_.c_str());
        ::rmdir(folder_.c_str());
    }
    const std::string& path() const { return path_; }
    std::size_t entries() const { return entries_; }

private:
    std::string folder_;
    std::string path_;
    std::size_t entries_ = 0;
};

// About 33 bytes an entry: 30,000 entries, then the 1 MiB the reader takes at most.
constexpr std::size_t kSizes[] = {30000 * 33, 1 << 20};

void ReadProfile(benchmark::State& state) {
    ProfileFile file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        workbench::IniProfile profile(file.path());
        benchmark::DoNotOptimize(profile.getString("Section0", "Entry0"));
    }
    state.counters["entries"] = static_cast<double>(file.entries());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * file.entries()));
}

// The baseline: the file read whole and split into lines, each line's '=' found.
void ReadLines(benchmark::State& state) {
    ProfileFile file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string line;
        std::size_t equals = 0;
        while (std::getline(text, line)) equals += line.find('=') != std::string::npos;
        benchmark::DoNotOptimize(equals);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * file.entries()));
}

}  // namespace

BENCHMARK(ReadProfile)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(ReadLines)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
