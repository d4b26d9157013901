// The steps of start-up and shut-down that belong to other engine modules.
#pragma once

#include "engine/dte_types.h"

// Page cache of the MIF library: 16384-byte pages, 3 slots. False on failure.
bool DteSetUpPageCache();
void DteFreePageCache();
// Resets what the component loader and the scheduler keep between runs.
void DteResetEngineState();
// Takes the client library's default memory context; clears the RPC-type and transport lists.
void DteSetUpClientLibrary();
void DteReleaseClientLists();
// Gives the session registry its type.
void DteSetUpSessionRegistry();
// Ends the run's logging: the run issues nothing more, the commands with executors finish, and
// the logger writes every block they left to log and ends (its file is then closed).
void DteEndRunLogging();
// Destroys the connections opened by DmiRegister commands.
void DteCloseSessions();
// Frees the browse-query and other query buffers.
void DteFreeQueryBuffers();
// Frees the SP log's file name.
void DteFreeLogFileName();
// Closes and destroys every open connection.
void DteCloseAllConnections();
