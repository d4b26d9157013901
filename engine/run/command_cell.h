// Command cells: one issued command of a running TEL. The scheduler creates a cell with the
// next command handle, an executor fills and runs it, the logger logs it and the scheduler
// deletes it.
#pragma once

#include <atomic>
#include <cstdint>

#include "connections/connection.h"
#include "engine/dte_request.h"
#include "engine/dte_tel.h"
#include "engine/dte_types.h"

using DteCommandHandle = std::uint32_t;

using DteCellState = std::uint32_t;
namespace dte_cell_state {
inline constexpr DteCellState kNew = 0;
inline constexpr DteCellState kHanded = 1;        // with an executor
inline constexpr DteCellState kExecuted = 4;
inline constexpr DteCellState kReadyToLog = 5;
inline constexpr DteCellState kLogged = 6;
inline constexpr DteCellState kFinished = 8;      // the scheduler deletes it
inline constexpr DteCellState kNoConnection = 9;  // the command's connection does not exist
inline constexpr DteCellState kOutOfRange = 10;   // handle outside the run's range
}  // namespace dte_cell_state

// Bits of DteResetCell's mask; a negative mask then frees the cell.
inline constexpr std::int32_t kDteResetForgetCommands = 1;
inline constexpr std::int32_t kDteResetFreeRequest = 2;
inline constexpr std::int32_t kDteResetDestroyObject = 4;
inline constexpr std::int32_t kDteResetDelete = static_cast<std::int32_t>(0x80000007u);

struct DteCommandCell {
    // The command's connection, held while the cell lives (DteResolveCommandConnection).
    DteConnectionRef connection;
    DteCommandHandle handle = 0;
    DteTelCommand* commands = nullptr;  // the step's array, not owned
    DteRequestBlock* request = nullptr;  // owned
    void* object = nullptr;              // owned: the command object, or none
    std::atomic<DteCellState> state{dte_cell_state::kNew};
};

// The engine-wide counter: last + 1, skipping 0; never reset.
DteCommandHandle DteNextCommandHandle();
// Allocates a cell when null is given; handle := the next handle, state 0, the commands given,
// no connection, request or object.
DteCommandCell* DteCreateCell(DteCommandCell* cell, DteTelCommand* commands);
// Bit 4 destroys the command object (by the request's command code when there is a request,
// else the first record's); bit 1 forgets the commands; bit 2 frees the request block. A
// negative mask then frees the cell, else it is made new again with a new handle.
void DteResetCell(DteCommandCell* cell, std::int32_t mask);

// The connection a command runs on: the connection its first record is bound to (its step was
// made or its run started on it, DteBindTelRecords), while that one is still open. Empty for a
// record bound to none or when the connection was closed, so a command never goes to another
// Service Provider after renumbering.
DteConnectionRef DteResolveCommandConnection(const DteTelCommand* commands);

// Test hook: the next handle becomes `last` + 1 (skipping 0).
void DteSetLastCommandHandle(DteCommandHandle last);
