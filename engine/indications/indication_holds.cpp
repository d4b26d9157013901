// Holding the connections an indication acts on, and a close's wait for those holds.
//
// The hold count of a connection counts the callbacks acting on it; a close that gave up
// waiting adds kOrphaned to it, and the callback that then takes the count to kOrphaned gives up
// the list's reference in the close's place.
#include "indications/indication_holds.h"

#include <chrono>
#include <new>

#include "connections/connection.h"
#include "platform/thread.h"
#include "platform/timing.h"

namespace {

constexpr std::uint32_t kOrphaned = 0x80000000u;

void letGo(DteConnection* connection)
{
    if (connection->indicationHolds.fetch_sub(1) == kOrphaned + 1) {
        DteReleaseConnection(connection);
    }
}

}  // namespace

DteIndicationHolds::DteIndicationHolds(DmiUnsigned handle)
{
    DteWithOpenConnections([&](const std::vector<DteConnection*>& open) {
        try {
            for (DteConnection* c : open) {
                if (handle != 0 && c->id == handle) {
                    held_.assign(1, c);
                    break;
                }
                if (c->local == 1) {
                    held_.push_back(c);
                }
            }
        } catch (const std::bad_alloc&) {
            held_.clear();  // no memory to hold them: the indication acts on none
        }
        for (DteConnection* c : held_) {
            c->indicationHolds.fetch_add(1);
        }
    });
}

DteIndicationHolds::~DteIndicationHolds()
{
    for (DteConnection* c : held_) {
        letGo(c);
    }
}

bool DteAwaitIndicationHolds(DteConnection& connection)
{
    const platform::TimingProfile& t = platform::timing();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(t.indicationCloseWaitMs);
    while (connection.indicationHolds.load() != 0 && std::chrono::steady_clock::now() < deadline) {
        platform::pause(t.pollMs);
    }
    if (connection.indicationHolds.load() == 0) {
        return true;
    }
    // Callbacks still act on it: the last of them gives up the list's reference, unless they
    // all let go just now.
    if (connection.indicationHolds.fetch_add(kOrphaned) == 0) {
        connection.indicationHolds.fetch_sub(kOrphaned);
        return true;
    }
    return false;
}
