// The engine calls of the connection list and of the install, uninstall and scan dialogs,
// behind one interface so that tests can put a fake in its place. Window thread only (or a
// blocking call that stands in for it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace workbench {

class ConnectionEngine {
public:
    virtual ~ConnectionEngine() = default;

    // The client library's RPC types (empty when it cannot give them), and the transports of
    // one of the RPC types that the last rpcTypes() call gave, by its index.
    virtual std::vector<std::string> rpcTypes() = 0;
    virtual std::vector<std::string> transports(std::size_t rpcTypeIndex) = 0;

    // A connection to the system's Service Provider, appended to the engine's connection list;
    // null when it could not be reached.
    virtual void* openConnection(const std::string& target, const std::string& rpcType,
                                 const std::string& transport) = 0;
    virtual void closeConnection(void* connection) = 0;
    virtual std::string connectionRpcType(void* connection) = 0;
    virtual std::string connectionTransport(void* connection) = 0;
    // The id database changes are reported under (0: none).
    virtual std::uint32_t connectionId(void* connection) = 0;

    // Installs the MIF into the Service Provider's database by its path: the component id, 0 on
    // failure with the status; and uninstalls a component: the DMI status.
    virtual std::uint32_t spInstallComponent(const std::string& path, void* connection, std::uint32_t& status) = 0;
    virtual std::uint32_t spUninstallComponent(std::uint32_t componentId, void* connection) = 0;
};

// The engine linked into this program.
ConnectionEngine& linkedConnectionEngine();
// The interface in use; install one (not owned) for tests; null restores the linked engine's.
ConnectionEngine& connectionEngine();
void setConnectionEngine(ConnectionEngine* engine);

}  // namespace workbench
