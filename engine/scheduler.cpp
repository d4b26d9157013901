// The scheduler's thread (slot 0): turns each step of the run into a command cell, hands it to
// an idle executor, deletes finished cells and posts the run's completion.
#include <algorithm>
#include <chrono>
#include <thread>

#include "command_cell.h"
#include "engine/dte_handle.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "notify_channel.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "run_state.h"
#include "thread_pool.h"

namespace {

constexpr std::int32_t kDeleteCellMask = static_cast<std::int32_t>(0x80000007u);
// Tries of a completion post before it is given up.
constexpr int kCompletionPostTries = 50;

void deleteFinishedCells(DteHandle cells)
{
    DteLockCells();
    std::uint32_t key = 0;
    void* data = DteHandleFirst(cells, &key);
    while (data != nullptr) {
        auto* cell = static_cast<DteCommandCell*>(data);
        const std::uint32_t current = key;
        data = DteHandleNext(cells, &key);
        if (cell->state == dte_cell_state::kFinished) {
            DteHandleRemove(cells, current);
            DteResetCell(cell, kDeleteCellMask);
        }
    }
    DteUnlockCells();
}

void destroyAllCells(DteHandle cells)
{
    DteLockCells();
    std::uint32_t key = 0;
    while (void* data = DteHandleFirst(cells, &key)) {
        DteHandleRemove(cells, key);
        DteResetCell(static_cast<DteCommandCell*>(data), kDeleteCellMask);
    }
    DteDestroyHandle(cells, 0);
    DteUnlockCells();
}

std::uint16_t nextRotating(std::uint16_t executor)
{
    const std::uint16_t count = std::max<std::uint16_t>(DteSlotCountStarted(), kDteFirstExecutorSlot + 1);
    const std::uint16_t next = static_cast<std::uint16_t>((executor + 1) % count);
    return next < kDteFirstExecutorSlot ? kDteFirstExecutorSlot : next;
}

// Moves the run past one issue of its current step.
void advance(DteRunState& s, DteRun& run, std::int32_t& free)
{
    DteTelStep* step = run.step;
    ++step->issued;
    if (step->issued < step->commands[0].repeat) {
        return;
    }
    step->issued = 0;
    step->state = 5;
    std::uint32_t key = run.cursorKey;
    run.step = static_cast<DteTelStep*>(DteHandleNext(run.tel, &key));
    run.cursorKey = key;
    if (run.step != nullptr) {
        return;
    }
    ++run.currentIteration;
    if (run.currentIteration < run.iterationCount) {
        run.step = static_cast<DteTelStep*>(DteHandleFirst(run.tel, &key));
        run.cursorKey = key;
    } else {
        s.completionPending.store(1);
        free = 0;
    }
}

// Issues one cell of the current step; false when the step must be tried again later.
bool issueOne(DteRunState& s, DteRun& run, DteHandle cells)
{
    DteCommandCell* cell = DteCreateCell(nullptr, run.step->commands);
    if (cell == nullptr) {
        return false;
    }
    const std::uint16_t executor = DteClaimIdleExecutor(s.rotatingExecutor);
    DteThreadSlot& slot = DteSlot(executor);
    // The append, the first-issue counters and the hand-off happen under the cell mutex, so the
    // logger never sees a cell that is not yet with its executor.
    DteLockCells();
    const bool ending = slot.alive.load() == 0;
    if (ending || DteHandleAppend(cells, cell->handle, cell) != kDteSuccess) {
        DteUnlockCells();
        slot.busy.store(0);  // give the claimed executor back
        if (!ending) {
            DtePostEventLine("AddCell failed");
        }
        DteResetCell(cell, kDeleteCellMask);
        return false;
    }
    if (run.started.load() == 0) {
        std::uint32_t total = 0;
        DteCountTelCommands(run.tel, &total);
        const std::uint32_t outstanding = total * run.iterationCount;
        s.firstHandle.store(cell->handle);
        s.outstanding.store(outstanding);
        s.nextHandle.store(cell->handle);
        s.lastHandle.store(cell->handle + outstanding - 1);
        run.started.store(1);
    }
    cell->state.store(dte_cell_state::kHanded);
    s.liveCells.fetch_add(1);
    s.inFlight.fetch_add(1);
    slot.jobTag.store(kDteJobCommandCell);
    slot.work.store(cell);
    slot.event->set();
    DteUnlockCells();
    s.rotatingExecutor = nextRotating(executor);
    return true;
}

bool completionDue(DteRunState& s)
{
    return s.completionPending.load() != 0 && s.inFlight.load() <= 0 && DteAllExecutorsIdle() != 0 &&
           (s.outstanding.load() == 0 || s.stop.load() != 0) && s.liveCells.load() == 0;
}

// Ends the active run: slot 0 has no run any more and the next submit is accepted.
void endRun(DteRunState& s)
{
    DteSlot(kDteSchedulerSlot).work.store(nullptr);
    s.run.started.store(0);
    s.run.step = nullptr;
    s.tel.store(0);
    s.active.store(0);
}

// Posts the completion; a post that fails is tried again at the next passes, a few times.
void postCompletion(DteRunState& s, int& tries)
{
    if (DtePostTelCompleted() != 0) {
        s.completionPosted.store(1);
        tries = 0;
    } else {
        --tries;
    }
}

}  // namespace

void DteSchedulerThread(std::uint16_t slotIndex)
{
    DteThreadSlot& self = DteSlot(slotIndex);
    DteRunState& s = DteRunStateOf();
    const DteHandle cells = DteCreateHandle(dte_handle_type::kCommandCells);
    if (cells == 0) {
        self.busy.store(0);
        return;
    }
    s.cells.store(cells);
    std::uint32_t timeout = platform::timing().schedulerIdleWaitMs;
    int postTries = 0;
    for (;;) {
        if (self.alive.load() == 0) {
            while (DteAllExecutorsIdle() == 0) {
                platform::pause(platform::timing().installPollMs);
            }
            s.cells.store(0);
            destroyAllCells(cells);
            self.busy.store(0);
            return;
        }
        DteSchedulerPassStarts();
        deleteFinishedCells(cells);

        if (postTries > 0) {
            postCompletion(s, postTries);
        }
        auto* run = static_cast<DteRun*>(self.work.load());
        if (run != nullptr) {
            std::int32_t free = run->maxSimultaneous - s.inFlight.load();
            if (s.completionPending.load() != 0 && s.inFlight.load() <= 0) {
                DtePostExecutedCount(static_cast<std::int32_t>(s.executed.load()));
                if (completionDue(s)) {
                    // The run ends before its completion is posted, so a window that submits
                    // again on the message is accepted.
                    endRun(s);
                    postTries = kCompletionPostTries;
                    timeout = platform::timing().schedulerIdleWaitMs;
                    postCompletion(s, postTries);
                    DteWaitSlot(slotIndex, postTries > 0 ? platform::timing().schedulerBusyWaitMs : timeout);
                    continue;
                }
            }
            free = std::max(free, 0);
            if (s.stop.load() != 0) {
                free = 0;
                run->started.store(0);
                run->step = nullptr;
                s.completionPending.store(1);
                timeout = platform::timing().schedulerBusyWaitMs;
            }
            while (free > 0) {
                if (run->step == nullptr) {
                    free = 0;
                    run->started.store(0);
                    timeout = s.outstanding.load() == 0 ? platform::timing().schedulerIdleWaitMs
                                                        : platform::timing().schedulerBusyWaitMs;
                    break;
                }
                timeout = platform::timing().schedulerBusyWaitMs;
                if (!issueOne(s, *run, cells)) {
                    --free;
                    continue;
                }
                advance(s, *run, free);
                --free;
                if (s.stop.load() != 0) {
                    free = 0;
                }
            }
            if (s.completionPending.load() != 0) {
                timeout = platform::timing().schedulerBusyWaitMs;
            }
            DtePostExecutedCount(static_cast<std::int32_t>(s.executed.load()));
        }
        DteWaitSlot(slotIndex, timeout);
    }
}
