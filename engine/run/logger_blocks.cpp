// The blocks the logger writes for one cell.
#include "run/logger_blocks.h"

#include <cstdio>

#include "run/command_cell.h"
#include "commands/command_class.h"
#include "connections/connection.h"
#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "connections/session_registry.h"
#include "splog/sp_log.h"

namespace {

constexpr DteCommandCode kRegister = 0x1001;
constexpr DteCommandCode kUnregister = 0x1002;

DteCommandCode codeOf(const DteCommandCell* cell)
{
    if (cell->request != nullptr && cell->request->command != 0) {
        return cell->request->command;
    }
    return cell->commands != nullptr ? cell->commands[0].command : 0;
}

void sessionHandleLine(DmiHandle handle)
{
    if (DteShowVolatile() != 0) {
        DteLogFormat("  Session Handle:  0x%X", handle);
    } else {
        DteLogLine("  Session Handle:  VOLATILE");
    }
}

void inputHead(const char* name, const DteConnection* connection)
{
    DteLogFormat("Command Name:  %s", name);
    DteLogBlankLine();
    DteLogLine("[Service Provider Input]");
    DteLogConnection(connection);
    DteLogLine(kDteInputSeparator);
    DteLogBlankLine();
    DteLogLine("[Service Provider Output]");
}

void performRegister(const DteCommandCell* cell)
{
    const DteConnection* node = cell->connection.get();
    DteConnection* session = DteConstructConnection(DteConnectionTargetText(node), DteConnectionRpcTypeText(node),
                                                    DteConnectionTransportText(node), 0);
    if (session == nullptr) {
        DteLogLine("Command Name:  DmiRegister");
        DteLogBlankLine();
        DteLogLine("  !! Connection Object Creation Failed. Please contact VELT Support Line.");
        return;
    }
    // The registry holds the session from here on (even when its connect failed: handle 0).
    if (DteRegistryAppend(session, kDteSessionRegistering) != kDteSuccess) {
        DteLogLine("Command Name:  DmiRegister");
        DteLogBlankLine();
        DteLogLine("  !! Connection Object Creation Failed. Please contact VELT Support Line.");
        return;
    }
    inputHead("DmiRegister", node);
    DteLogErrorStatus(DteGetConnectionStatus(session));
    DteLogBlankLine();
    DteLogConnection(session);
    sessionHandleLine(DteGetConnectionHandle(session));
    DteLogLine(kDteOutputSeparator);
    DteRegistrySetState(session, kDteSessionRegistered);
}

void performUnregister(const DteCommandCell* cell)
{
    const DteConnection* node = cell->connection.get();
    DteConnection* match = DteRegistryClaimMatch(DteConnectionTargetText(node), DteConnectionRpcTypeText(node),
                                                 DteConnectionTransportText(node));
    inputHead("DmiUnregister", node);
    if (match == nullptr) {
        DteLogLine("  Illegal Unregister attempted.");
        DteLogLine("  There is nothing registered to unregister.");
        return;
    }
    const std::uint32_t intended = cell->commands != nullptr ? cell->commands[0].userIntendedError : 0;
    DteUnregisterSession(match, intended != 0 ? 1 : 0);
    DteLogErrorStatus(DteGetConnectionStatus(match));
    DteLogBlankLine();
    DteLogConnection(node);
    sessionHandleLine(DteGetConnectionHandle(node));
    DteLogLine(kDteOutputSeparator);
    match->dmiHandle.store(0);
    DteRegistryRemove(match);
}

// A block for a command that was not sent, with the output line that says why.
void unsentBlock(const DteCommandCell* cell, const char* name, const char* why)
{
    DteLogFormat("Command Name:  %s", name);
    DteLogBlankLine();
    DteLogLine("[Service Provider Input]");
    DteLogHandleLine(cell->request != nullptr ? cell->request->target : 0);
    DteLogConnection(cell->connection.get());
    DteLogLine(kDteInputSeparator);
    DteLogBlankLine();
    DteLogLine("[Service Provider Output]");
    DteLogLine(why);
    DteLogBlankLine();
    DteLogLine(kDteOutputSeparator);
    DteLogBlankLine();
}

// A command that has a class but no command object: it was not sent.
void notSentBlock(const DteCommandCell* cell, DteCommandCode code)
{
    unsentBlock(cell, DteCommandName(code), "  The command was not sent to the Service Provider.");
}

// A step whose command code names no command: an error, never an executed command.
void noClassBlock(const DteCommandCell* cell, DteCommandCode code)
{
    char why[128];
    std::snprintf(why, sizeof why, "  !!ERROR!!  Command code 0x%X is no DMI command the engine knows: nothing was sent.", code);
    unsentBlock(cell, DteCommandNameForWarning(code), why);
}

}  // namespace

void DteLogCellBlock(DteCommandCell* cell, bool perform)
{
    const DteCommandCode code = codeOf(cell);
    if ((code == kRegister || code == kUnregister) && !perform) {
        return;
    }
    DteOpenLogFile();
    if (DteShowVolatile() != 0) {
        DteLogFormat("Command Handle:  %u", cell->handle);
    }
    if (code == kRegister) {
        performRegister(cell);
    } else if (code == kUnregister) {
        performUnregister(cell);
    } else if (const DteCommandClass* member = DteFindCommandClass(code); member != nullptr && cell->object != nullptr) {
        member->logInput(cell->object, cell->request, cell->connection.get());
        member->logOutput(cell->object);
    } else if (member == nullptr) {
        noClassBlock(cell, code);
    } else {
        notSentBlock(cell, code);
    }
}

void DteLogCellWarning(const DteCommandCell* cell)
{
    const DteCommandCode code = codeOf(cell);
    DteOpenLogFile();
    DteLogSubmitWarning(DteCommandNameForWarning(code), cell->commands != nullptr ? cell->commands[0].connectionNumber : 0);
}
