// The systems the workbench is connected to: connecting through the connection dialog with its
// wait box, building a new connection's internal database, the connection-list file with Save
// and Load, restoring a saved list, and disconnecting one system or all of them. The entries
// live in the application's ConnectionList; the main frame's menus and combo, the browsers and
// the install, uninstall and scan dialogs find them there by index. Window thread only.
#pragma once

#include <cstddef>
#include <string>

#include "workbench/command_router.h"
#include "workbench/connection_list.h"

namespace workbench {

// The connection dialog, the connect and the new entry: its command id, or 0 when the tester
// cancelled, the connect failed or the list is full.
unsigned EstablishConnection();
// Carries out the entry's creation method: true when done (or nothing was to be done), false
// when refused with a box.
bool CreateInternalDatabase(const ConnectionEntry& entry);
const ConnectionEntry* FindConnection(std::size_t index);
// The system name an entry is listed under.
std::string ConnectionSystemName(const ConnectionEntry& entry);
// Closes every connection (writing the list first when asked and RestoreConnections is set).
void DisconnectAllConnections(bool saveFirst);
// Closes the connection at the index; nothing when there is none.
void DisconnectConnection(std::size_t index);
// Writes the list of open connections; false, after a box with the system's reason, when the
// file cannot be created or written.
bool WriteConnectionList(const std::string& path);
void RestoreConnectionList(const std::string& path);
// Closes every browser window bound to the entry's engine connection.
void CloseBrowsersOfConnection(const ConnectionEntry& entry);

// The application's connection commands: new connection (36864), disconnect all and one
// (36993-37120), Save (32831) and Load (32829) Connection List.
void addConnectionCommands(CommandMap& map);

}  // namespace workbench
