// Times the compiler beside `wc -w` on the same file, fairly on a shared machine: both run on one
// CPU (this process is pinned to the one it runs on, and `wc` inherits that) and they take turns
// round by round, so a slow patch of the machine falls on both. Each side keeps every round; the
// figure is the median round of each. The best rounds are reported too, but they are no fair
// measure on such a machine: the short `wc` run now and then falls wholly into a quiet moment
// (a third faster than its usual rounds), which a run three to five times longer seldom does.
// Cold rounds start a process for each compile, as `wc` starts one for each count.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace mifbench {

struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
};

// Every round of one side, in seconds.
struct Rounds {
    std::vector<double> wall;
    std::vector<double> cpu;

    Timing median() const { return {middle(wall), middle(cpu)}; }
    Timing best() const
    {
        if (wall.empty()) return {};
        return {*std::min_element(wall.begin(), wall.end()), *std::min_element(cpu.begin(), cpu.end())};
    }

private:
    static double middle(std::vector<double> values)
    {
        if (values.empty()) return 1e9;
        const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), mid, values.end());
        return *mid;
    }
};

struct PairedTiming {
    Rounds ours;
    Rounds wc;
};

// CPU seconds (user and system) of this process (RUSAGE_SELF) or of its finished children.
inline double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a program (found on PATH) with its standard output thrown away; false when it could not
// run or failed.
inline bool runProgram(std::vector<std::string> args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `wc -w path`; false when it could not run or failed.
inline bool runWcWords(const std::string& path) { return runProgram({"wc", "-w", path}); }

// This benchmark's own program, for runs of one compile in a process of its own.
inline std::string selfProgram() { return "/proc/self/exe"; }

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
void timeRound(Rounds& rounds, int who, F&& run)
{
    const double cpuStart = cpuSeconds(who);
    const auto start = std::chrono::steady_clock::now();
    run();
    rounds.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    rounds.cpu.push_back(cpuSeconds(who) - cpuStart);
}

// `rounds` turns of `ours` and of `wc -w path`, taken in turn; afterRound, when given, runs
// after each of our rounds, outside the clocks.
template <typename F>
PairedTiming timePaired(int rounds, const std::string& path, F&& ours, void (*afterRound)() = nullptr)
{
    pinToCurrentCpu();
    PairedTiming paired;
    for (int i = 0; i < rounds; ++i) {
        timeRound(paired.ours, RUSAGE_SELF, ours);
        if (afterRound != nullptr) afterRound();
        timeRound(paired.wc, RUSAGE_CHILDREN, [&path] { runWcWords(path); });
    }
    return paired;
}

// `rounds` turns of a process of its own doing one compile (this program with selfArgs) and of
// `wc -w path`, taken in turn: each side's process is started, does its one pass over the file
// and ends, so neither gains from warm caches or a process that has run before.
// afterRound, when given, runs after each of our rounds, outside the clocks (it removes what a
// front half leaves for the rest of a run to remove).
inline PairedTiming timePairedCold(int rounds, const std::string& path, const std::vector<std::string>& selfArgs,
                                   void (*afterRound)() = nullptr)
{
    pinToCurrentCpu();
    std::vector<std::string> self{selfProgram()};
    self.insert(self.end(), selfArgs.begin(), selfArgs.end());
    PairedTiming paired;
    for (int i = 0; i < rounds; ++i) {
        timeRound(paired.ours, RUSAGE_CHILDREN, [&self] {
            if (!runProgram(self)) std::fprintf(stderr, "the one-compile process failed\n");
        });
        if (afterRound != nullptr) afterRound();
        timeRound(paired.wc, RUSAGE_CHILDREN, [&path] { runWcWords(path); });
    }
    return paired;
}

// Prints the best rounds of both sides and their ratio, for reference beside the median figure.
inline void printBestRounds(const char* ours, const PairedTiming& paired)
{
    const Timing oursBest = paired.ours.best();
    const Timing wcBest = paired.wc.best();
    std::printf("best rounds: %s %.1f ms CPU, wc -w %.1f ms CPU, ratio %.2f\n", ours, oursBest.cpu * 1000,
                wcBest.cpu * 1000, oursBest.cpu / wcBest.cpu);
}

}  // namespace mifbench
