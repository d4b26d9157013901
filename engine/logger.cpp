// The logger's thread `dteTATP` (slot 1): holds back database-changing commands while the run
// runs, writes every cell's block strictly in issue (command-handle) order, and passes finished
// cells to the scheduler for deletion.
#include "command_cell.h"
#include "engine/dte_handle.h"
#include "engine/dte_log.h"
#include "engine/dte_run.h"
#include "logger_blocks.h"
#include "notify_channel.h"
#include "platform/timing.h"
#include "run_state.h"
#include "sp_log.h"
#include "thread_pool.h"

namespace {

using namespace dte_cell_state;

DteCommandCode codeOf(const DteCommandCell* cell)
{
    if (cell->request != nullptr && cell->request->command != 0) {
        return cell->request->command;
    }
    return cell->commands != nullptr ? cell->commands[0].command : 0;
}

// Mirroring of successful database changes into the internal database comes with the internal
// database; the hold before it, and its order, are kept here.
void mirror(DteCommandCell*) {}

struct PassResult {
    bool sawCells = false;
    bool finishedAny = false;
};

// One visit of one cell; `blocked` is true once an earlier cell (in handle order) is not yet
// logged, so this one must wait for its turn.
void visit(DteRunState& s, DteCommandCell* cell, bool& blocked, PassResult& result)
{
    const bool stopped = s.stop.load() != 0;
    DteCellState state = cell->state.load();
    if (state == kNew || state == kHanded) {
        blocked = true;
        return;
    }
    if (state == kOutOfRange) {
        state = kLogged;
    }
    if (state == kExecuted) {
        if (DteIsDatabaseChanging(codeOf(cell)) && DteIsTelRunning(s.run.tel) != 0) {
            blocked = true;
            return;
        }
        if (cell->object != nullptr) {
            mirror(cell);
        }
        state = kReadyToLog;
        cell->state.store(state);
    }
    if (blocked && (state == kReadyToLog || state == kNoConnection)) {
        return;
    }
    if (state == kReadyToLog) {
        // Commands that a stop kept from running have no request and no block; a command whose
        // request could not be made is shown as not sent.
        const bool wasRun = cell->request != nullptr;
        if ((wasRun || !stopped) && (DteLogToFile() != 0 || DteLogToMonitor() != 0)) {
            DteLogCellBlock(cell, wasRun && !stopped);
        }
        if (wasRun) {
            s.logged.fetch_add(1);
        }
        s.nextHandle.store(cell->handle + 1);
        state = kLogged;
        DtePostAnalysedCount(s.logged.load());
    } else if (state == kNoConnection) {
        if (DteLogToFile() != 0 || DteLogToMonitor() != 0) {
            DteLogCellWarning(cell);
        }
        s.nextHandle.store(cell->handle + 1);
        state = kLogged;
    }
    if (state == kLogged) {
        std::uint32_t outstanding = s.outstanding.load();
        if (outstanding != 0) {
            s.outstanding.store(stopped ? 0 : outstanding - 1);
        }
        cell->state.store(kFinished);
        s.liveCells.fetch_sub(1);
        result.finishedAny = true;
    }
}

PassResult pass(DteRunState& s)
{
    PassResult result;
    const DteHandle cells = s.cells.load();
    if (cells == 0) {
        return result;
    }
    DteLockCells();
    bool blocked = false;
    std::uint32_t key = 0;
    for (void* data = DteHandleFirst(cells, &key); data != nullptr; data = DteHandleNext(cells, &key)) {
        auto* cell = static_cast<DteCommandCell*>(data);
        if (cell->state.load() == kFinished) {
            continue;
        }
        result.sawCells = true;
        visit(s, cell, blocked, result);
    }
    DteCloseLogFile();
    DteUnlockCells();
    return result;
}

}  // namespace

void dteTATP(std::uint16_t slotIndex)
{
    DteThreadSlot& self = DteSlot(slotIndex);
    DteRunState& s = DteRunStateOf();
    std::uint32_t timeout = platform::timing().loggerIdleWaitMs;
    std::uint32_t idlePasses = 0;
    for (;;) {
        if (self.alive.load() == 0) {
            self.busy.store(0);
            return;
        }
        DteLoggerPassStarts();
        const PassResult result = pass(s);
        if (result.sawCells) {
            timeout = platform::timing().loggerBusyWaitMs;
            idlePasses = 0;
        } else if (idlePasses < platform::timing().loggerIdlePasses) {
            ++idlePasses;
        } else {
            timeout = platform::timing().loggerIdleWaitMs;
        }
        if (result.finishedAny) {
            // The scheduler deletes the finished cells and may now post the completion.
            DteWakeScheduler();
        }
        DteWaitSlot(slotIndex, timeout);
    }
}
