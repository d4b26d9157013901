// The SP log's view of a connection: its three names and its number in the connection list.
#include "connections/connection.h"
#include "engine/dte_connection.h"
#include "splog/sp_log.h"

DteLogConnectionView DteLogViewOf(const DteConnection* connection)
{
    DteLogConnectionView view;
    if (connection == nullptr) {
        return view;
    }
    view.present = true;
    view.target = DteConnectionTargetText(connection);
    view.rpcType = DteConnectionRpcTypeText(connection);
    view.transport = DteConnectionTransportText(connection);
    view.number = DteConnectionNumber(connection);
    return view;
}

void DteLogConnection(const DteConnection* connection) { DteLogConnectionLines(DteLogViewOf(connection)); }
