// Holding the connections an indication acts on, and a close's wait for those holds.
//
// The hold count of a connection counts the callbacks acting on it; a close that gave up
// waiting adds kOrphaned to it, and the callback that then takes the count to kOrphaned gives up
// the list's reference in the close's place.
#include "indications/indication_holds.h"

#include <chrono>
#include <new>

#include "connections/connection.h"
#include "dmi/dmilink.h"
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

// Whether the indication may act on the connection: it came over the connection's own link, or
// not through the library's delivery at all.
bool cameOverItsLink(const DteConnection& c, std::uint32_t link)
{
    return link == 0 || GetSessionLink(c.dmiHandle.load()) == link;
}

// The open connection the handle names, or null.
DteConnection* namedBy(DmiUnsigned handle, const std::vector<DteConnection*>& open)
{
    for (DteConnection* c : open) {
        if (handle != 0 && c->id == handle) {
            return c;
        }
    }
    return nullptr;
}

}  // namespace

DteIndicationHolds::DteIndicationHolds(DmiUnsigned handle)
{
    const std::uint32_t link = GetIndicationLink();  // 0: not the library's delivery
    DteWithOpenConnections([&](const std::vector<DteConnection*>& open) {
        try {
            if (DteConnection* named = namedBy(handle, open)) {
                if (cameOverItsLink(*named, link)) {
                    held_.assign(1, named);
                }
            } else {
                for (DteConnection* c : open) {
                    if (c->local == 1 && cameOverItsLink(*c, link)) {
                        held_.push_back(c);
                    }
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

bool DteIndicationSenderAccepted(DmiUnsigned handle)
{
    const std::uint32_t link = GetIndicationLink();  // 0: not the library's delivery
    if (link == 0 || handle == 0) {
        return true;
    }
    bool accepted = true;
    DteWithOpenConnections([&](const std::vector<DteConnection*>& open) {
        const DteConnection* named = namedBy(handle, open);
        accepted = named == nullptr || cameOverItsLink(*named, link);
    });
    return accepted;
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
