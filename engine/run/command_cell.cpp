// Command handles and cells: numbering, creating, resetting and resolving the connection of a cell.
#include "run/command_cell.h"

#include <new>

#include "commands/command_class.h"
#include "run/request_block.h"

namespace {
std::atomic<DteCommandHandle>& lastHandle()
{
    static std::atomic<DteCommandHandle> last{0};
    return last;
}
}  // namespace

DteCommandHandle DteNextCommandHandle()
{
    DteCommandHandle handle = lastHandle().fetch_add(1) + 1;
    while (handle == 0) {
        handle = lastHandle().fetch_add(1) + 1;
    }
    return handle;
}

void DteSetLastCommandHandle(DteCommandHandle last) { lastHandle().store(last); }

DteCommandCell* DteCreateCell(DteCommandCell* cell, DteTelCommand* commands)
{
    if (cell == nullptr) {
        cell = new (std::nothrow) DteCommandCell;
        if (cell == nullptr) {
            return nullptr;
        }
    }
    cell->connection.reset();
    cell->handle = DteNextCommandHandle();
    cell->commands = commands;
    cell->request = nullptr;
    cell->object = nullptr;
    cell->state.store(dte_cell_state::kNew);
    return cell;
}

void DteResetCell(DteCommandCell* cell, std::int32_t mask)
{
    if (cell == nullptr) {
        return;
    }
    if ((mask & kDteResetDestroyObject) != 0 && cell->object != nullptr) {
        DteCommandCode code = 0;
        if (cell->request != nullptr) {
            code = cell->request->command;
        }
        if (code == 0 && cell->commands != nullptr) {
            code = cell->commands[0].command;
        }
        if (DteFindCommandClass(code) != nullptr) {
            DteDestroyCommandObject(code, cell->object);
            cell->object = nullptr;
        }
    }
    if ((mask & kDteResetForgetCommands) != 0) {
        cell->commands = nullptr;
    }
    if ((mask & kDteResetFreeRequest) != 0) {
        DteFreeRequestBlock(cell->request, kDteFreeEverything);
        cell->request = nullptr;
    }
    if (mask < 0) {
        delete cell;
        return;
    }
    DteCreateCell(cell, cell->commands);
}

DteConnectionRef DteResolveCommandConnection(const DteTelCommand* commands)
{
    if (commands == nullptr || commands[0].connectionId == 0) {
        return {};
    }
    return DteAcquireConnectionById(commands[0].connectionId);
}
