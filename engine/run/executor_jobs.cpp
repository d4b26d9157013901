// The jobs an executor runs: command cells (the browse scan job is in engine/browse).
#include <algorithm>

#include "run/command_cell.h"
#include "browse/scan_control.h"
#include "commands/command_class.h"
#include "connections/connection.h"
#include "engine/dte_connection.h"
#include "engine/dte_tel.h"
#include "run/executor_fill.h"
#include "run/executor_fill_after.h"
#include "connections/notify_channel.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "run/request_block.h"
#include "run/run_state.h"
#include "pool/thread_pool.h"

namespace {

constexpr DteCommandCode kAddComponent = 0x4001;

bool isTransportFailure(DmiErrorStatus status) { return status >= 0x500 && status <= 0x507; }

std::atomic<DteCommandObserver>& observer()
{
    static std::atomic<DteCommandObserver> hook{nullptr};
    return hook;
}

void observe(DteCommandCode code, std::uint32_t handle, bool entering)
{
    if (DteCommandObserver hook = observer().load()) {
        hook(code, handle, entering);
    }
}

// The cell leaves flight: what the executor filled in is published by the state's store (the
// logger reads the state first); DteRunCommandCells then wakes the logger and the scheduler.
// The logger never changes a cell that is with its executor, so the executor needs no cell lock
// here.
void finish(DteCommandCell* cell, DteCellState state, bool executed)
{
    DteRunState& s = DteRunStateOf();
    if (executed) {
        DteCountExecuted();
    }
    cell->state.store(state, std::memory_order_release);
    std::int32_t current = s.inFlight.load();
    while (current > 0 && !s.inFlight.compare_exchange_weak(current, current - 1)) {
    }
}

void* runCommand(DteCommandCode code, std::uint32_t handle, DteRequestBlock* block, const DteTelCommand* records)
{
    const DteCommandClass* member = DteFindCommandClass(code);
    if (member == nullptr) {
        return nullptr;
    }
    observe(code, handle, true);
    void* object = member->create(block, records);
    observe(code, handle, false);
    if (object == nullptr) {
        return nullptr;
    }
    // A transport failure is retried with the block as the intended error left it.
    const platform::TimingProfile& t = platform::timing();
    for (std::uint32_t retries = 0; isTransportFailure(member->status(object)) && retries < t.dmiRetryCount; ++retries) {
        platform::pause(t.dmiRetryMs);
        observe(code, handle, true);
        member->submit(object, block);
        observe(code, handle, false);
    }
    return object;
}

// A code that is neither a member of the command class family nor one the logger performs.
bool hasNoClass(DteCommandCode code)
{
    constexpr DteCommandCode kRegister = 0x1001;
    constexpr DteCommandCode kUnregister = 0x1002;
    return code != kRegister && code != kUnregister && DteFindCommandClass(code) == nullptr;
}

}  // namespace

void DteSetCommandObserver(DteCommandObserver hook) { observer().store(hook); }

void DteExecuteCommand(void* work)
{
    if (work == nullptr) {
        return;
    }
    auto* cell = static_cast<DteCommandCell*>(work);
    const DteTelCommand* records = cell->commands;
    if (DteRunStateOf().stop.load() != 0 || records == nullptr) {
        finish(cell, dte_cell_state::kExecuted, false);
        return;
    }
    const DteCommandCode code = records[0].command;
    DteRequestBlock* block = DteInitRequestBlock(nullptr);
    if (block == nullptr) {
        // Logged in its turn as a command that was not sent.
        finish(cell, dte_cell_state::kExecuted, true);
        return;
    }
    DteConnectionRef connection = DteResolveCommandConnection(records);
    if (!connection) {
        DteFreeRequestBlock(block, kDteFreeEverything);
        finish(cell, dte_cell_state::kNoConnection, false);
        return;
    }
    block->target = DteGetConnectionHandle(connection.get());
    block->connection = connection.get();
    block->command = code;
    cell->connection = std::move(connection);
    cell->request = block;
    if (hasNoClass(code)) {
        // Nothing to send: the logger reports the command as one without a class, and it is not
        // counted as executed.
        finish(cell, dte_cell_state::kExecuted, false);
        return;
    }
    const bool send = DteFillRequest(block, records, cell->connection.get());
    cell->object = send ? runCommand(code, cell->handle, block, records) : nullptr;
    DteAfterCommand(*cell);
    if (send && code == kAddComponent) {
        // The Service Provider's database changed: the browse cache is listed again.
        DteRescanAfterAddComponent(*cell->connection.get(), [] { return DteRunStateOf().stop.load() != 0; });
    }
    finish(cell, dte_cell_state::kExecuted, true);
}

void DteRunCommandCells(std::uint16_t executor, void* cell)
{
    while (cell != nullptr) {
        DteExecuteCommand(cell);
        void* next = DteSlot(executor).alive.load() == 1 ? DteIssueToFinishedExecutor(executor) : nullptr;
        DteWakeLogger();
        if (next == nullptr) {
            DteWakeScheduler();
        }
        cell = next;
    }
}
