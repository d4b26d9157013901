// The state of the one TEL run: the run record, its counters and flags, and the cell list.
// The scheduler, the executors, the logger and the submit/stop calls share it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/dte_run.h"
#include "engine/dte_types.h"

struct DteTelStep;

// The run record that slot 0's work points to while a run is active.
struct DteRun {
    DteHandle tel = 0;
    std::uint32_t cursorKey = 0;
    DteTelStep* step = nullptr;
    std::uint16_t iterationCount = 0;
    std::uint16_t currentIteration = 0;
    std::uint16_t maxSimultaneous = 0;
    std::atomic<std::uint16_t> started{0};
};

struct DteRunState {
    DteRun run;
    std::atomic<DteHandle> tel{0};           // the TEL of the active run; 0 when none
    std::atomic<std::uint16_t> active{0};    // submitted and not yet completed
    std::atomic<std::uint16_t> stop{0};
    std::atomic<std::uint16_t> stopReason{0};
    std::atomic<std::int32_t> inFlight{0};
    std::atomic<std::uint32_t> executed{0};  // changed under the engine critical section
    std::atomic<std::uint32_t> logged{0};
    std::atomic<std::uint32_t> outstanding{0};
    std::atomic<std::uint32_t> liveCells{0};  // cells in the list not yet finished (state 8)
    std::atomic<std::uint32_t> firstHandle{0};
    std::atomic<std::uint32_t> lastHandle{0};
    std::atomic<std::uint32_t> nextHandle{0};
    std::atomic<std::uint16_t> completionPending{0};
    std::atomic<std::uint16_t> completionPosted{0};
    std::mutex directoryMutex;
    std::string dataDirectory;
    bool hasDataDirectory = false;
    std::atomic<DteHandle> cells{0};         // the cell list (type 0xA004), made by the scheduler
    // Held by the logger through each pass; the scheduler's shut-down takes it before it
    // destroys the cells the logger may be writing.
    std::mutex loggerPass;
    std::uint16_t rotatingExecutor = 2;      // the scheduler's alone
    // Held while the run's next command is issued (its cell made, appended and the run moved
    // on), by the scheduler or by an executor that issues to itself; it guards the run's step.
    std::mutex issueMutex;
};

DteRunState& DteRunStateOf();

// A copy of the run's data-file directory ("" when none).
std::string DteDataFileDirectory();


// An executor that has just finished a command takes the run's next one itself while the run
// has room for it, so that command needs no hand-off: its cell, already marked as with that
// executor; null when the scheduler issues it instead.
void* DteIssueToFinishedExecutor(std::uint16_t executor);

// The commands the logger holds back until the run no longer runs.
bool DteIsDatabaseChanging(DteCommandCode code);
// Adds one to the executed count under the engine critical section.
void DteCountExecuted();

// Test hook: called on the executor's thread right before (entering) and after every DMI call
// of a command object (its first submission and each retry), with the cell's command handle.
using DteCommandObserver = void (*)(DteCommandCode code, std::uint32_t handle, bool entering);
void DteSetCommandObserver(DteCommandObserver observer);

// Wake the logger or the scheduler for an executed command. A thread that has a wake-up pending
// is not signalled again: each one clears its pending word when it starts a pass, so a change
// made before the clear is seen by that pass and one made after it signals anew.
void DteWakeLogger();
void DteWakeScheduler();
// Called by the logger and the scheduler as they start a pass.
void DteLoggerPassStarts();
void DteSchedulerPassStarts();
