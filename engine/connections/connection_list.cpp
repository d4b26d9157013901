// The connection list: one cell per open connection, keyed by its id, holding the list's
// reference; a connection's number is its 1-based place in the list.
#include <mutex>

#include "connections/connection.h"
#include "pool/keyed_list.h"
#include "startup/startup_steps.h"

namespace {

// Keeps the open connections in one function-local static list and offers lookups by place, id and
// pointer. A connection enters the list only after it has a nonzero DMI handle, and its browse
// scan starts once it is listed. Closing first takes the cell out under the list's lock and then
// shuts the connection down outside it. The acquire functions return a counted reference taken
// under that same lock; the plain lookups return bare pointers that do not keep the connection
// alive.
DteKeyedList& connectionList()
{
    static DteKeyedList list;
    return list;
}

// The cell data of the connection at the 1-based number, under the list's lock; null when none.
DteConnection* atNumber(std::uint32_t number)
{
    if (number == 0) {
        return nullptr;
    }
    DteConnection* found = nullptr;
    std::uint32_t place = 0;
    // The walk runs to the end even after a hit. With three cells and number 2, place counts 1, 2,
    // 3 and only the second cell is stored; number 4 matches nothing and leaves null.
    connectionList().forEach([&](DteListCell& cell) {
        if (++place == number) {
            found = static_cast<DteConnection*>(cell.data);
        }
    });
    return found;
}

// Takes the connection out of the list; false when it was not in it. The pointer is only
// compared, never followed, so a connection that was closed before is safely ignored.
bool takeOut(const DteConnection* connection)
{
    if (connection == nullptr) {
        return false;
    }
    DteKeyedList& list = connectionList();
    // Search and removal share one hold of the lock, so when two threads close the same connection
    // only one gets true and goes on to release it.
    std::lock_guard guard(list.lock());
    std::uint32_t key = 0;
    bool found = false;
    list.forEach([&](DteListCell& cell) {
        if (!found && cell.data == connection) {
            key = cell.key;
            found = true;
        }
    });
    if (found) {
        list.remove(key);
    }
    return found;
}

// Expects a connection already out of the list, so no new lookup can reach it. The list's
// reference is given up only when DteAwaitIndicationHolds reports success.
void closeTakenOut(DteConnection* connection)
{
    connection->open.store(0);
    DteStopBrowseScan(*connection);
    if (DteAwaitIndicationHolds(*connection)) {
        DteReleaseConnection(connection);
    }
}

}  // namespace

DteConnection* DteOpenConnection(const char* target, const char* rpcType, const char* transport)
{
    DteConnection* c = DteConstructConnection(target, rpcType, transport, 1);
    if (c == nullptr) {
        return nullptr;
    }
    if (c->dmiHandle.load() == 0) {
        DteDestroyConnection(c);
        return nullptr;
    }
    // Set before the append, so whoever finds the connection in the list already sees it open; a
    // failed append takes it back.
    c->open.store(1);
    if (connectionList().append(c->id, c) != kDteSuccess) {
        c->open.store(0);
        DteDestroyConnection(c);
        return nullptr;
    }
    c->scanState.store(kDteScanNotStarted);
    DteStartBrowseScan(c);
    return c;
}

void DteCloseConnection(DteConnection* connection)
{
    if (takeOut(connection)) {
        closeTakenOut(connection);
    }
}

void DteCloseAllConnections()
{
    for (;;) {
        DteConnection* first = nullptr;
        {
            DteKeyedList& list = connectionList();
            std::lock_guard guard(list.lock());
            std::uint32_t key = 0;
            first = static_cast<DteConnection*>(list.first(key));
            if (first == nullptr) {
                return;
            }
            // Each round removes one cell under the lock and closes it after the lock is dropped,
            // so the list stays usable while a scan is being stopped. Looking up the first cell
            // afresh also catches connections appended meanwhile.
            list.remove(key);
        }
        closeTakenOut(first);
    }
}

DteConnection* DteConnectionByNumber(std::uint32_t number) { return atNumber(number); }

DteConnectionRef DteAcquireConnectionByNumber(std::uint32_t number)
{
    DteKeyedList& list = connectionList();
    // Held across lookup and share: a concurrent close must remove the cell under this lock before
    // it releases the list's reference, so the new reference is counted first.
    std::lock_guard guard(list.lock());
    return DteConnectionRef::share(atNumber(number));
}

DteConnection* DteConnectionById(std::uint32_t id)
{
    return id == 0 ? nullptr : static_cast<DteConnection*>(connectionList().find(id));
}

DteConnectionRef DteAcquireConnectionById(std::uint32_t id)
{
    DteKeyedList& list = connectionList();
    std::lock_guard guard(list.lock());
    return DteConnectionRef::share(DteConnectionById(id));
}

// The number is valid only for the moment: with A, B, C listed, B is 2, and becomes 1 once A is
// removed.
std::uint32_t DteConnectionNumber(const DteConnection* connection)
{
    if (connection == nullptr) {
        return 0;
    }
    std::uint32_t place = 0;
    std::uint32_t number = 0;
    connectionList().forEach([&](DteListCell& cell) {
        ++place;
        if (number == 0 && cell.data == connection) {
            number = place;
        }
    });
    return number;
}

std::uint16_t DteIsConnectionOpen(const DteConnection* connection)
{
    return DteConnectionNumber(connection) != 0 ? 1 : 0;
}

void DteWithOpenConnections(const std::function<void(const std::vector<DteConnection*>&)>& choose)
{
    DteKeyedList& list = connectionList();
    std::lock_guard guard(list.lock());
    std::vector<DteConnection*> open;
    list.forEach([&](DteListCell& cell) { open.push_back(static_cast<DteConnection*>(cell.data)); });
    // The callback runs under the lock, so the pointers cannot be closed out of the list during
    // it; it must take its own references to keep any of them afterwards.
    choose(open);
}

DteConnection* DteNextLocalConnection(const DteConnection* connection)
{
    DteConnection* found = nullptr;
    // Null starts at the head of the list. With A local, B remote and C local, null gives A, A
    // gives C and C gives null; a connection that is not listed also gives null.
    bool passed = connection == nullptr;
    connectionList().forEach([&](DteListCell& cell) {
        auto* c = static_cast<DteConnection*>(cell.data);
        if (found != nullptr) {
            return;
        }
        if (!passed) {
            passed = c == connection;
            return;
        }
        if (c->local == 1) {
            found = c;
        }
    });
    return found;
}
