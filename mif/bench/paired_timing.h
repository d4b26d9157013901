// Times the compiler beside `wc -w` on the same file, fairly on a shared machine: both run on one
// CPU (this process is pinned to the one it runs on, and `wc` inherits that), they take turns
// round by round so a slow patch of the machine falls on both, and each keeps its best round.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>

extern char** environ;

namespace mifbench {

struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
};

struct PairedTiming {
    Timing ours;
    Timing wc;
};

// CPU seconds (user and system) of this process (RUSAGE_SELF) or of its finished children.
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `wc -w path` with its output thrown away; false when it could not run or failed.
inline bool runWcWords(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "wc", flag = "-w", file = path;
    char* argv[] = {program.data(), flag.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "wc", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps this process, and the children it starts, on the CPU it runs on now.
inline void pinToCurrentCpu()
{
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

template <typename F>
void timeRound(Timing& best, int who, F&& run)
{
    const double cpuStart = cpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    run();
    best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    best.cpu = std::min(best.cpu, cpuSeconds(who) - cpuStart);
}

// The best of `rounds` turns of `ours` and of `wc -w path`, taken in turn.
template <typename F>
PairedTiming timePaired(int rounds, const std::string& path, F&& ours)
{
    pinToCurrentCpu();
    PairedTiming best;
    for (int i = 0; i < rounds; ++i) {
        timeRound(best.ours, RUSAGE_SELF, ours);
        timeRound(best.wc, RUSAGE_CHILDREN, [&path] { runWcWords(path); });
    }
    return best;
}

}  // namespace mifbench
