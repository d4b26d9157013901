// The logger's thread `dteTATP` (slot 1): holds back database-changing commands while the run
// runs, writes every cell's block strictly in issue (command-handle) order, and passes finished
// cells to the scheduler for deletion.
#include <vector>

#include "run/command_cell.h"
#include "commands/command_class.h"
#include "database/database.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"
#include "engine/dte_log.h"
#include "engine/dte_run.h"
#include "run/logger_blocks.h"
#include "connections/notify_channel.h"
#include "platform/timing.h"
#include "run/run_state.h"
#include "splog/sp_log.h"
#include "pool/thread_pool.h"

namespace {

using namespace dte_cell_state;

DteCommandCode codeOf(const DteCommandCell* cell)
{
    if (cell->request != nullptr && cell->request->command != 0) {
        return cell->request->command;
    }
    return cell->commands != nullptr ? cell->commands[0].command : 0;
}

// A successful database-changing command changes the internal database of its connection.
void mirror(DteCommandCell* cell)
{
    const DteCommandCode code = codeOf(cell);
    if (cell->object == nullptr || DteCommandObjectStatus(code, cell->object) != 0) {
        return;
    }
    DteMirrorCommand(code, cell->connection.get(), cell->request, cell->commands);
}

struct PassResult {
    bool sawCells = false;
    bool finishedAny = false;
};

// Decides one cell's turn, under the cell mutex: true when it is written and finished in this
// pass. `blocked` is true once an earlier cell (in handle order) is not yet logged, so this one
// must wait for its turn. An executed cell that may now pass is added to `mirrors`: it is
// mirrored, in handle order, after the mutex is released and before any block is written.
bool dueThisPass(DteRunState& s, DteCommandCell* cell, bool& blocked, std::vector<DteCommandCell*>& mirrors)
{
    DteCellState state = cell->state.load();
    if (state == kNew || state == kHanded) {
        blocked = true;
        return false;
    }
    if (state == kExecuted) {
        if (DteIsDatabaseChanging(codeOf(cell)) && DteIsTelRunning(s.run.tel) != 0) {
            blocked = true;
            return false;
        }
        if (cell->object != nullptr && DteIsDatabaseChanging(codeOf(cell))) {
            mirrors.push_back(cell);
        }
        state = kReadyToLog;
        cell->state.store(state);
    }
    if (state == kOutOfRange || state == kLogged) {
        return true;
    }
    return !blocked && (state == kReadyToLog || state == kNoConnection);
}

// Writes a due cell's block (or its warning) and counts it as logged.
void writeCell(DteRunState& s, DteCommandCell* cell)
{
    const DteCellState state = cell->state.load();
    if (state == kReadyToLog) {
        // Commands that a stop kept from running have no request and no block; a command whose
        // request could not be made is shown as not sent.
        const bool stopped = s.stop.load() != 0;
        const bool wasRun = cell->request != nullptr;
        if ((wasRun || !stopped) && (DteLogToFile() != 0 || DteLogToMonitor() != 0)) {
            DteLogCellBlock(cell, wasRun && !stopped);
        }
        if (wasRun) {
            s.logged.fetch_add(1);
        }
        s.nextHandle.store(cell->handle + 1);
        DtePostAnalysedCount(s.logged.load());
    } else if (state == kNoConnection) {
        if (DteLogToFile() != 0 || DteLogToMonitor() != 0) {
            DteLogCellWarning(cell);
        }
        s.nextHandle.store(cell->handle + 1);
    }
}

// A written cell is finished: from here on the scheduler may delete it.
void finishCell(DteRunState& s, DteCommandCell* cell)
{
    const std::uint32_t outstanding = s.outstanding.load();
    if (outstanding != 0) {
        s.outstanding.store(s.stop.load() != 0 ? 0 : outstanding - 1);
    }
    cell->state.store(kFinished);
    s.liveCells.fetch_sub(1);
}

// The cells due in this pass, in handle order, chosen in one walk under the cell mutex, and the
// cells to mirror first.
void collectDue(DteRunState& s, DteHandle cells, std::vector<DteCommandCell*>& due,
                std::vector<DteCommandCell*>& mirrors, PassResult& result)
{
    const std::shared_ptr<DteKeyedList> list = DteLookupHandle(cells);
    if (!list) {
        return;
    }
    DteLockCells();
    bool blocked = false;
    list->forEach([&](const DteListCell& entry) {
        auto* cell = static_cast<DteCommandCell*>(entry.data);
        if (cell->state.load() == kFinished) {
            return;
        }
        result.sawCells = true;
        if (dueThisPass(s, cell, blocked, mirrors)) {
            due.push_back(cell);
        }
    });
    DteUnlockCells();
}

// One pass: the due cells are chosen under the cell mutex and written after it is released, so
// the scheduler's hand-offs never wait for the file. Only the logger finishes a cell, and the
// scheduler deletes only finished cells, so the due cells stay while they are written; the pass
// lock keeps the shut-down from destroying them meanwhile. Each cell's lines reach the file
// before the cell is finished. Mirrors run there too, before the pass writes, so an install never
// holds the cell mutex.
PassResult pass(DteRunState& s, std::vector<DteCommandCell*>& due, std::vector<DteCommandCell*>& mirrors)
{
    PassResult result;
    std::lock_guard passLock(s.loggerPass);
    const DteHandle cells = s.cells.load();
    if (cells == 0) {
        return result;
    }
    due.clear();
    mirrors.clear();
    collectDue(s, cells, due, mirrors, result);
    for (DteCommandCell* cell : mirrors) {
        mirror(cell);
    }
    for (DteCommandCell* cell : due) {
        writeCell(s, cell);
    }
    DteCloseLogFile();
    for (DteCommandCell* cell : due) {
        finishCell(s, cell);
    }
    result.finishedAny = !due.empty();
    return result;
}

}  // namespace

void dteTATP(std::uint16_t slotIndex)
{
    DteThreadSlot& self = DteSlot(slotIndex);
    DteRunState& s = DteRunStateOf();
    std::uint32_t timeout = platform::timing().loggerIdleWaitMs;
    std::uint32_t idlePasses = 0;
    std::vector<DteCommandCell*> due;
    std::vector<DteCommandCell*> mirrors;
    for (;;) {
        if (self.alive.load() == 0) {
            // The last pass writes every block that is due, then the logger ends.
            DteLoggerPassStarts();
            pass(s, due, mirrors);
            self.busy.store(0);
            return;
        }
        DteLoggerPassStarts();
        const PassResult result = pass(s, due, mirrors);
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
