// Removing a whole component from an internal database, and deleting whole databases.
#include "connections/connection.h"
#include "connections/notify_channel.h"
#include "database/database.h"
#include "database/install_guard.h"
#include "engine/dte_handle.h"

namespace {

// With the guard held: removes the component from the connection's internal database; posts the
// component-removed update in every case.
std::uint16_t uninstall(std::uint32_t componentId, DteConnection* connection)
{
    std::uint16_t removed = 0;
    const DteHandle database = connection->internalDatabase.load();
    if (DteGetHandleType(database) == dte_handle_type::kDatabase) {
        DteDbWriteGuard guard(database);
        DteComponentRecord* record = DteDbComponent(database, componentId);
        if (record != nullptr && DteHandleRemove(database, componentId) == kDteSuccess) {
            DteDeleteComponentRecord(record);
            removed = 1;
        }
    }
    DtePostComponentRemoved(connection, 1, componentId);
    return removed;
}

}  // namespace

std::uint16_t DteDbUninstallComponent(std::uint32_t componentId, DteConnection* connection)
{
    if (connection == nullptr) {
        return 0;
    }
    DteInstallGuard guard(DteInstallGuard::Mode::Refuse);
    return guard.held() ? uninstall(componentId, connection) : 0;
}

std::uint16_t DteDbMirrorDeleteComponent(std::uint32_t componentId, DteConnection* connection)
{
    if (connection == nullptr) {
        return 0;
    }
    DteInstallGuard guard(DteInstallGuard::Mode::Wait);
    return uninstall(componentId, connection);
}

DteStatus DteDeleteDatabase(DteHandle database)
{
    DteInstallGuard guard(DteInstallGuard::Mode::Refuse);
    if (!guard.held()) {
        return dte_status::kInstallActive;
    }
    return DteDestroyDatabaseLocked(database);
}

void DteDeleteConnectionDatabase(DteHandle database)
{
    if (database == 0) {
        return;
    }
    DteInstallGuard guard(DteInstallGuard::Mode::Wait);
    DteDestroyDatabaseLocked(database);
}
