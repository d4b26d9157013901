// The scheduler's thread (slot 0): turns each step of the run into a command cell, hands it to
// an idle executor, deletes finished cells and posts the run's completion.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "run/command_cell.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "connections/notify_channel.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "run/run_state.h"
#include "pool/thread_pool.h"

namespace {

constexpr std::int32_t kDeleteCellMask = static_cast<std::int32_t>(0x80000007u);
// Tries of a completion post before it is given up.
constexpr int kCompletionPostTries = 50;

// Finished cells leave the list in one walk under the cell mutex; they are destroyed after it is
// released, since no other thread reaches a cell once it is out of the list.
void deleteFinishedCells(DteHandle cells, std::vector<DteCommandCell*>& finished)
{
    const std::shared_ptr<DteKeyedList> list = DteLookupHandle(cells);
    if (!list) {
        return;
    }
    finished.clear();
    DteLockCells();
    list->removeIf([&finished](void* data) {
        auto* cell = static_cast<DteCommandCell*>(data);
        if (cell->state != dte_cell_state::kFinished) {
            return false;
        }
        finished.push_back(cell);
        return true;
    });
    DteUnlockCells();
    for (DteCommandCell* cell : finished) {
        DteResetCell(cell, kDeleteCellMask);
    }
}

void destroyAllCells(DteHandle cells)
{
    std::lock_guard passLock(DteRunStateOf().loggerPass);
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

// Whether the run may issue one more command now (read under the issue lock).
bool roomForOne(const DteRunState& s, const DteRun& run)
{
    return s.stop.load() == 0 && run.step != nullptr && run.maxSimultaneous - s.inFlight.load() > 0;
}

// Makes the cell of the run's next command and appends it, marked as with the executor of
// `slot`; null when it could not be made. Called under the issue lock, so handles are appended
// in issue order. The append, the first-issue counters and the state change happen under the
// cell mutex, so the logger never sees a cell that is not yet with its executor.
DteCommandCell* appendNextCell(DteRunState& s, DteRun& run, DteHandle cells, const DteThreadSlot& slot)
{
    DteCommandCell* cell = DteCreateCell(nullptr, run.step->commands);
    if (cell == nullptr) {
        return nullptr;
    }
    DteLockCells();
    const bool ending = slot.alive.load() == 0;
    if (ending || DteHandleAppend(cells, cell->handle, cell) != kDteSuccess) {
        DteUnlockCells();
        if (!ending) {
            DtePostEventLine("AddCell failed");
        }
        DteResetCell(cell, kDeleteCellMask);
        return nullptr;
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
    DteUnlockCells();
    return cell;
}

enum class IssueResult { Issued, Failed, NoRoom, NoStep };

IssueResult issueCheck(const DteRunState& s, const DteRun& run)
{
    if (run.step == nullptr) {
        return IssueResult::NoStep;
    }
    return roomForOne(s, run) ? IssueResult::Issued : IssueResult::NoRoom;
}

IssueResult lockedIssueCheck(DteRunState& s, const DteRun& run)
{
    std::lock_guard issue(s.issueMutex);
    return issueCheck(s, run);
}

// Issues one cell of the current step to an idle executor. The executor is claimed outside the
// issue lock (executors that finish take that lock to issue to themselves); the search ends when
// they have taken the room meanwhile, and the run is checked again once the lock is held.
IssueResult issueOne(DteRunState& s, DteRun& run, DteHandle cells, std::int32_t& free)
{
    const IssueResult before = lockedIssueCheck(s, run);
    if (before != IssueResult::Issued) {
        return before;
    }
    // Room is read without the issue lock here, so the search never holds up executors that
    // are issuing to themselves.
    const std::uint16_t executor = DteClaimIdleExecutor(s.rotatingExecutor, [&s, &run] {
        return s.stop.load() == 0 && run.maxSimultaneous - s.inFlight.load() > 0;
    });
    if (executor == kDteNoSlot) {
        const IssueResult now = lockedIssueCheck(s, run);
        return now == IssueResult::Issued ? IssueResult::NoRoom : now;
    }
    DteThreadSlot& slot = DteSlot(executor);
    std::unique_lock issue(s.issueMutex);
    const IssueResult now = issueCheck(s, run);
    DteCommandCell* cell = now == IssueResult::Issued ? appendNextCell(s, run, cells, slot) : nullptr;
    if (cell == nullptr) {
        issue.unlock();
        slot.busy.store(0);  // give the claimed executor back
        return now == IssueResult::Issued ? IssueResult::Failed : now;
    }
    slot.jobTag.store(kDteJobCommandCell);
    slot.work.store(cell);
    advance(s, run, free);
    issue.unlock();
    // The executor is claimed and holds its cell: the wake-up needs no lock.
    slot.event->set();
    s.rotatingExecutor = nextRotating(executor);
    return IssueResult::Issued;
}

bool completionDue(DteRunState& s)
{
    return s.completionPending.load() != 0 && s.inFlight.load() <= 0 && DteAllExecutorsIdle() != 0 &&
           (s.outstanding.load() == 0 || s.stop.load() != 0) && s.liveCells.load() == 0;
}

// Ends the active run: slot 0 has no run any more and the next submit is accepted.
void endRun(DteRunState& s)
{
    std::lock_guard issue(s.issueMutex);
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

void* DteIssueToFinishedExecutor(std::uint16_t executor)
{
    DteRunState& s = DteRunStateOf();
    // While the scheduler holds the issue lock it is issuing itself: this executor then goes
    // idle and may be the one it claims.
    std::unique_lock issue(s.issueMutex, std::try_to_lock);
    if (!issue.owns_lock()) {
        return nullptr;
    }
    auto* run = static_cast<DteRun*>(DteSlot(kDteSchedulerSlot).work.load());
    const DteHandle cells = s.cells.load();
    // The first command of a run is always the scheduler's: it sets the run's counters.
    if (run == nullptr || cells == 0 || run->started.load() == 0 || !roomForOne(s, *run)) {
        return nullptr;
    }
    DteThreadSlot& slot = DteSlot(executor);
    DteCommandCell* cell = appendNextCell(s, *run, cells, slot);
    if (cell == nullptr) {
        return nullptr;
    }
    slot.jobTag.store(kDteJobCommandCell);
    std::int32_t free = 1;
    advance(s, *run, free);
    return cell;
}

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
    std::vector<DteCommandCell*> finished;
    std::uint32_t timeout = platform::timing().schedulerIdleWaitMs;
    int postTries = 0;
    for (;;) {
        if (self.alive.load() == 0) {
            while (DteAllExecutorsIdle() == 0) {
                platform::pause(platform::timing().installPollMs);
            }
            s.cells.store(0);
            destroyAllCells(cells);
            // A run that the shut-down stopped ends with the scheduler: its TEL is no longer
            // in use, so the caller can destroy it.
            endRun(s);
            self.busy.store(0);
            return;
        }
        DteSchedulerPassStarts();
        deleteFinishedCells(cells, finished);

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
                std::lock_guard issue(s.issueMutex);
                run->started.store(0);
                run->step = nullptr;
                s.completionPending.store(1);
                timeout = platform::timing().schedulerBusyWaitMs;
            }
            while (free > 0) {
                const IssueResult issued = issueOne(s, *run, cells, free);
                if (issued == IssueResult::NoStep) {
                    run->started.store(0);
                    timeout = s.outstanding.load() == 0 ? platform::timing().schedulerIdleWaitMs
                                                        : platform::timing().schedulerBusyWaitMs;
                    break;
                }
                if (issued == IssueResult::NoRoom) {
                    break;  // executors that finished have issued to themselves
                }
                timeout = platform::timing().schedulerBusyWaitMs;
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
