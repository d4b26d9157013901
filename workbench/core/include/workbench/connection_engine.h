// The engine calls of the connection list and of the install, uninstall and scan dialogs,
// behind one interface so that tests can put a fake in its place. Window thread only (or a
// blocking call that stands in for it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace workbench {

// A component as the uninstall and scan dialogs list it.
struct ComponentChoice {
    std::uint32_t id = 0;
    std::string name;
    bool installed = false;  // internal database: the Service Provider has it too
};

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

    // Installs the MIF (or BIF) into the connection's internal database: 0 or the engine's
    // status; and removes a component from it: true when it was there and is gone.
    virtual std::uint32_t dbInstallComponent(const std::string& path, void* connection) = 0;
    virtual bool dbUninstallComponent(std::uint32_t componentId, void* connection) = 0;

    // The components of the internal database (installedOnly: only those the Service Provider
    // has too) and of the Service Provider's database as the connection's browse cache holds it
    // (which may wait for the browse scan), in id order.
    virtual std::vector<ComponentChoice> internalComponents(void* connection, bool installedOnly) = 0;
    virtual std::vector<ComponentChoice> spComponents(void* connection) = 0;

    // Copies every value the Service Provider holds for the component into the internal
    // database: 0, or the status that stopped it (0x60000501 when the internal database does not
    // hold the component, also when the system has no internal database).
    virtual std::uint32_t scanComponentValues(void* connection, std::uint32_t componentId) = 0;
};

// The components an uninstall with that database choice offers (0 the Service Provider's, 1
// the internal, 2 both), from the list of the database the choice reads: never component 1
// (the Service Provider's own) from the Service Provider; with both only those in both.
std::vector<ComponentChoice> uninstallChoices(int databaseChoice, std::vector<ComponentChoice> listed);

// The engine linked into this program.
ConnectionEngine& linkedConnectionEngine();
// The interface in use; install one (not owned) for tests; null restores the linked engine's.
ConnectionEngine& connectionEngine();
void setConnectionEngine(ConnectionEngine* engine);

}  // namespace workbench
