// The session registry: the DmiRegister sessions of the running TEL, opened and closed by the logger.
#include "connections/session_registry.h"

#include <mutex>
#include <vector>

#include "connections/connection.h"
#include "startup/startup_steps.h"

// Holds the sessions a running TEL has registered in one static keyed list and moves each through
// its states in the cell's state word. Appending hands the session's reference to the registry,
// claiming a match marks it examined, and removal or shut-down destroys it. Session pointers
// passed in must still be alive, because their id is read to find the cell.
DteKeyedList& DteSessionRegistry()
{
    static DteKeyedList registry(dte_handle_type::kSessionRegistry);
    return registry;
}

void DteSetUpSessionRegistry() { static_cast<void>(DteSessionRegistry()); }

DteStatus DteRegistryAppend(DteConnection* session, std::uint32_t state)
{
    if (session == nullptr) {
        return dte_status::kNoListCell;
    }
    DteKeyedList& registry = DteSessionRegistry();
    // Covers append and state together, so nobody holding the lock sees the new cell without its
    // state.
    std::lock_guard guard(registry.lock());
    const DteStatus status = registry.append(session->id, session);
    if (status != kDteSuccess) {
        // The session is gone after a failed append, so the caller must not touch it again.
        DteDestroyConnection(session);
        return status;
    }
    registry.setCellState(session->id, state);
    return kDteSuccess;
}

void DteRegistrySetState(const DteConnection* session, std::uint32_t state)
{
    if (session != nullptr) {
        DteSessionRegistry().setCellState(session->id, state);
    }
}

std::uint32_t DteRegistryState(const DteConnection* session)
{
    return session != nullptr ? DteSessionRegistry().cellState(session->id) : 0;
}

DteConnection* DteRegistryClaimMatch(const char* target, const char* rpcType, const char* transport)
{
    DteConnection* match = nullptr;
    DteSessionRegistry().forEach([&](DteListCell& cell) {
        if (match != nullptr || cell.state != kDteSessionRegistered) {
            return;
        }
        // A match keeps this state, so it cannot be claimed twice: with two sessions on one node,
        // the first claim takes the earlier and the next claim the later.
        cell.state = kDteSessionExamined;
        auto* session = static_cast<DteConnection*>(cell.data);
        if (DteSameNode(session, target, rpcType, transport) == 1) {
            match = session;
        } else {
            cell.state = kDteSessionRegistered;
        }
    });
    return match;
}

void DteRegistryRemove(DteConnection* session)
{
    if (session == nullptr) {
        return;
    }
    DteKeyedList& registry = DteSessionRegistry();
    {
        std::lock_guard guard(registry.lock());
        // Guards against a session that is not listed or an id held by another connection; neither
        // is destroyed.
        if (registry.find(session->id) != session) {
            return;
        }
        registry.setCellState(session->id, kDteSessionUnregistered);
        registry.remove(session->id);
    }
    // Runs after the lock is released, so closing the session does not block other users of the
    // registry.
    DteDestroyConnection(session);
}

void DteDestroySessions()
{
    std::vector<DteConnection*> sessions;
    // Only collects the pointers while the list empties; the sessions are destroyed afterwards,
    // when no cell refers to them.
    DteSessionRegistry().clear([&](void* data) { sessions.push_back(static_cast<DteConnection*>(data)); });
    for (DteConnection* session : sessions) {
        DteDestroyConnection(session);
    }
}

std::uint32_t DteSessionCount() { return DteSessionRegistry().count(); }
