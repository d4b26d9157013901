// Connections to DMI Service Providers as the windows see them. A connection is opened on the
// window thread and stays valid for the windows until they close it; its number is its 1-based
// place in the connection list, so closing one renumbers the ones after it.
#pragma once

#include <cstdint>
#include <string>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

struct DteConnection;

// Connects (a connection that wants indications) and appends it to the connection list; null
// when the Service Provider could not be reached. The target is ignored for a local connection:
// transport "ncalrpc" or RPC type "local" (any case).
DteConnection* DteOpenConnection(const char* target, const char* rpcType, const char* transport);
// Removes the connection from the list and closes it; nothing when it is not open. Commands of a
// running TEL that still hold it finish first; commands issued later find it closed.
void DteCloseConnection(DteConnection* connection);
// Closes every open connection (shut-down).
void DteCloseAllConnections();

// Null for 0 or a number beyond the count.
DteConnection* DteConnectionByNumber(std::uint32_t number);
// 1-based number; 0 when not open.
std::uint32_t DteConnectionNumber(const DteConnection* connection);
std::uint16_t DteIsConnectionOpen(const DteConnection* connection);
// The first open local connection after the given one (the first of all for null); null when
// the given one is not open or none follows.
DteConnection* DteNextLocalConnection(const DteConnection* connection);
// Every connection has an id that is never reused while the program runs; 0 is no connection.
std::uint32_t DteConnectionId(const DteConnection* connection);
// The open connection with the id; null when it is closed.
DteConnection* DteConnectionById(std::uint32_t id);

// The names as given at the connect (copies; empty when the connection has none).
std::string DteGetConnectionTarget(const DteConnection* connection);
std::string DteGetConnectionRpcType(const DteConnection* connection);
std::string DteGetConnectionTransport(const DteConnection* connection);
DteStatus DteGetConnectionStatus(const DteConnection* connection);
DmiHandle DteGetConnectionHandle(const DteConnection* connection);
std::uint16_t DteIsLocalConnection(const DteConnection* connection);
// The connection's internal database and browse cache (handles of type 0xA001; 0 until built).
DteHandle DteGetConnectionDatabase(const DteConnection* connection);
DteHandle DteGetConnectionBrowseCache(const DteConnection* connection);
// 1 when the three texts equal the connection's, compared without regard to case.
std::uint16_t DteSameNode(const DteConnection* connection, const char* target, const char* rpcType,
                          const char* transport);

// The client library's RPC types and the transports of one of them, for the connection dialog;
// null when the library cannot give them. Owned by the engine until the next call of the same
// function or shut-down.
const DmiStringList* DteListRpcTypes();
const DmiStringList* DteListTransports(const DmiString* rpcType);
