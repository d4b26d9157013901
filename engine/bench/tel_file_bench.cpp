// Saving and loading a TEL file of 10,000 and of 100,000 steps with mixed parts (about 2 and
// 22 MB), beside `cat` of the same file to /dev/null, in one run.
//
// Fairness: both sides are timed in this process by the same clock. The baseline is what
// `cat FILE > /dev/null` does once it runs (as strace shows it): open, fstat, advise sequential
// reading, a fresh 128 KiB buffer, read and write to /dev/null until the end, close. Timing cat as a
// whole process would add its start-up (about a millisecond) to its side alone, which our side
// does not pay; that figure is printed for reference only. Every side runs on the one CPU this
// process is pinned to and the sides take turns round by round, so a slow moment of the shared
// machine falls on all of them; the file is in the page cache for every side (each round reads
// or writes the same file). The load is timed from the call to the TEL in hand; freeing the TEL
// afterwards is not timed.
//
// Beside the ratios, two floors in the same rounds: the save's (writing the same bytes, already
// in memory, to a new file beside the target and renaming it over the target, as the save does)
// and a fresh load's (writing as many bytes of fresh memory as a loaded TEL holds).
//
//   tel_file_bench [rounds]   (default 9, at least 5)
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "engine/dte_tel.h"
#include "engine/dte_tel_file.h"

extern char** environ;

namespace {

char* text(const std::string& s) { return strdup(s.c_str()); }

DteTelCommand* named(DteTelCommand* r, DteCommandCode command, std::uint32_t i)
{
    r->command = command;
    r->connectionNumber = 1 + i % 3;
    r->componentId = 2 + i % 7;
    r->groupId = 1 + i % 5;
    r->attributeId = 1 + i % 11;
    r->repeat = 1;
    r->componentName = text("Bench Component " + std::to_string(i % 97));
    return r;
}

void setCounter(DmiAttributeData& d, DmiId id, std::uint32_t v)
{
    d.id = id;
    d.data.type = DMI_DATATYPE_COUNTER;
    d.data.value.counter = v;
}

void setString(DmiAttributeData& d, DmiId id, const std::string& s)
{
    d.id = id;
    d.data.type = DMI_DATATYPE_DISPLAYSTRING;
    DteSetDmiStringText(&d.data.value.str, s.c_str());
}

// One step of the mix: 40 % DmiGetAttribute, 25 % DmiSetAttribute with a string and a number,
// 15 % DmiGetMultiple of three rows, 10 % DmiAddRow with keys and values, 10 % DmiAddComponent
// with a path, a language and a file.
DteTelCommand* mixedStep(std::uint32_t i)
{
    const std::uint32_t kind = i % 20;
    if (kind < 8) {
        return named(DteInitTelCommands(nullptr, 1), 0x3001, i);
    }
    if (kind < 13) {
        DteTelCommand* r = named(DteInitTelCommands(nullptr, 1), 0x3002, i);
        r->values = DteAllocAttributeValues(2);
        setString(r->values->list[0], 3, "a value set by the bench, step " + std::to_string(i));
        setCounter(r->values->list[1], 4, i);
        return r;
    }
    if (kind < 16) {
        DteTelCommand* rows = DteInitTelCommands(nullptr, 3);
        for (int k = 0; k < 3; ++k) {
            named(&rows[k], 0x3003, i + k);
            rows[k].count = k == 0 ? 3 : 0;
            rows[k].values = DteAllocAttributeValues(3);
            for (std::uint32_t v = 0; v < 3; ++v) {
                setCounter(rows[k].values->list[v], v + 1, 0);
            }
        }
        return rows;
    }
    if (kind < 18) {
        DteTelCommand* r = named(DteInitTelCommands(nullptr, 1), 0x3005, i);
        r->values = DteAllocAttributeValues(3);
        setCounter(r->values->list[0], 1, i);
        setCounter(r->values->list[1], 2, i * 3);
        setString(r->values->list[2], 3, "row " + std::to_string(i) + " of the bench");
        r->keyList = new DteKeyValueList(r->componentId, r->groupId, 0);
        r->keyList->SetCount(2);
        setCounter(r->keyList->values->list[0], 1, i);
        setString(r->keyList->values->list[1], 2, "key " + std::to_string(i));
        return r;
    }
    DteTelCommand* r = named(DteInitTelCommands(nullptr, 1), 0x4001, i);
    r->componentPath = text("/home/tester/mifs/bench-component-" + std::to_string(i % 97) + ".mif");
    r->classOrLanguage = text("en|US|iso8859-1");
    r->files = DteAllocFileDataList(1);
    r->files->list[0].fileType = DMI_MIF_FILE_NAME;
    DteSetDmiStringText(&r->files->list[0].fileData, "bench-component.mif");
    return r;
}

DteHandle makeTel(std::uint32_t steps)
{
    const DteHandle tel = DteCreateTel();
    for (std::uint32_t i = 0; i < steps; ++i) {
        DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(mixedStep(i)));
    }
    return tel;
}

bool runCat(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "cat", file = path;
    char* argv[] = {program.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "cat", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What cat does once it runs, in this process: a fresh 128 KiB buffer, reads written to /dev/null.
void catLoop(const std::string& path)
{
    static const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);  // the shell's redirection
    constexpr std::size_t kCatBuffer = 128 * 1024;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::exit(1);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    void* buffer = ::mmap(nullptr, kCatBuffer, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, kCatBuffer)) > 0) {
        if (::write(devNull, buffer, static_cast<std::size_t>(n)) != n) {
            std::exit(1);
        }
    }
    ::munmap(buffer, kCatBuffer);
    ::close(fd);
}

// The save's floor: the file's bytes, already in memory, written in 256 KiB pieces to a new file
// beside the target, which is then renamed over the target.
void writeAndRename(const std::string& path, const std::vector<char>& bytes)
{
    const std::string fresh = path + ".floor";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min<std::size_t>(256 * 1024, bytes.size() - done));
        if (n <= 0) {
            std::exit(1);
        }
        done += static_cast<std::size_t>(n);
    }
    if (fd < 0 || ::close(fd) != 0 || ::rename(fresh.c_str(), path.c_str()) != 0) {
        std::exit(1);
    }
}

// A fresh load's floor: as many bytes of fresh memory as a loaded TEL holds, each written once.
void touchFreshMemory(std::size_t size)
{
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::exit(1);
    }
    std::memset(memory, 1, size);
    ::munmap(memory, size);
}

std::vector<char> fileBytes(const std::string& path)
{
    std::vector<char> bytes(std::filesystem::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        std::exit(1);
    }
    ::close(fd);
    return bytes;
}

// The bytes a loaded TEL holds on the heap.
std::size_t loadedTelBytes(const std::string& path)
{
    const std::size_t before = mallinfo2().uordblks;
    const DteHandle loaded = DteLoadTelFile(path.c_str(), nullptr, nullptr);
    const std::size_t held = mallinfo2().uordblks - before;
    DteDestroyTel(loaded);
    return held;
}

void pinToCurrentCpu()
{
    const int cpu = sched_getcpu();
    if (cpu < 0) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

double seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Spread {
    double min, median, max;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (std::size_t i = 0; i < a.size(); ++i) {
        r.push_back(a[i] / b[i]);
    }
    return r;
}

void printTimes(const char* what, const std::vector<double>& rounds, double mb)
{
    const Spread s = spread(rounds);
    std::printf("  %-27s %8.2f %8.2f %8.2f ms   %7.0f MB/s (median)\n", what, s.min * 1e3, s.median * 1e3, s.max * 1e3,
                mb / s.median);
}

void printRatio(const char* what, const std::vector<double>& a, const std::vector<double>& b)
{
    const Spread s = spread(ratios(a, b));
    std::printf("  %-27s %8.2f %8.2f %8.2f\n", what, s.min, s.median, s.max);
}

void benchSize(const std::string& folder, std::uint32_t steps, int rounds)
{
    const DteHandle tel = makeTel(steps);
    const std::string path = folder + "/bench-" + std::to_string(steps) + ".tel";
    if (DteSaveTelFile(tel, path.c_str()) != kDteSuccess || !runCat(path)) {
        std::fprintf(stderr, "cannot save the benchmark TEL or run cat\n");
        std::exit(1);
    }
    const std::vector<char> bytes = fileBytes(path);
    const double mb = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    const std::size_t held = loadedTelBytes(path);
    std::vector<double> save, load, fresh, cat, catFresh, process, floorSave, floorFresh;
    for (int i = 0; i < rounds; ++i) {
        save.push_back(seconds([&] { DteSaveTelFile(tel, path.c_str()); }));
        DteHandle loaded = 0;
        load.push_back(seconds([&] { loaded = DteLoadTelFile(path.c_str(), nullptr, nullptr); }));
        if (loaded == 0) {
            std::fprintf(stderr, "the benchmark TEL did not load\n");
            std::exit(1);
        }
        DteDestroyTel(loaded);
        cat.push_back(seconds([&] { catLoop(path); }));
        process.push_back(seconds([&] { runCat(path); }));
        floorSave.push_back(seconds([&] { writeAndRename(path, bytes); }));
    }
    std::vector<DteHandle> kept;
    for (int i = 0; i < rounds; ++i) {
        DteHandle loaded = 0;
        fresh.push_back(seconds([&] { loaded = DteLoadTelFile(path.c_str(), nullptr, nullptr); }));
        kept.push_back(loaded);
        catFresh.push_back(seconds([&] { catLoop(path); }));
        floorFresh.push_back(seconds([&] { touchFreshMemory(held); }));
    }
    for (DteHandle loaded : kept) {
        DteDestroyTel(loaded);
    }
    DteDestroyTel(tel);
    std::printf("%u steps, %.1f MB (%.1f MB on the heap once loaded), %d rounds (min, median, max):\n", steps, mb,
                static_cast<double>(held) / (1024.0 * 1024.0), rounds);
    printTimes("save", save, mb);
    printTimes("load, memory reused", load, mb);
    printTimes("load, fresh memory", fresh, mb);
    printTimes("cat's work", cat, mb);
    printTimes("cat's work (fresh rounds)", catFresh, mb);
    printTimes("cat as a process", process, mb);
    printTimes("floor: write + rename", floorSave, mb);
    printTimes("floor: fresh memory", floorFresh, mb);
    std::printf("  ratio to cat's work, round by round (goal: at most 4):\n");
    printRatio("save / cat", save, cat);
    printRatio("load reused / cat", load, cat);
    printRatio("load fresh / cat", fresh, catFresh);
    printRatio("floor save / cat", floorSave, cat);
    printRatio("floor fresh / cat", floorFresh, catFresh);
    std::printf("  ratio to the floor, round by round (what the TEL's own work adds):\n");
    printRatio("save / floor save", save, floorSave);
    printRatio("load fresh / floor fresh", fresh, floorFresh);
    std::printf("  per step (median): save %.0f ns, load reused %.0f ns, load fresh %.0f ns\n\n",
                spread(save).median / steps * 1e9, spread(load).median / steps * 1e9, spread(fresh).median / steps * 1e9);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = std::max(5, argc > 1 ? std::atoi(argv[1]) : 9);
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("tel_file_bench_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(folder);
    pinToCurrentCpu();
    for (std::uint32_t steps : {10000u, 100000u}) {
        benchSize(folder, steps, rounds);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
