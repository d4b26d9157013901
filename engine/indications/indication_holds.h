// The connections an indication acts on, held while the callback works on them.
//
// The sender check: an indication that the client library delivers acts only on connections
// whose own session came over the link it arrived on, so a Service Provider reaches no other
// Service Provider's connections, whatever handle it sends. One whose handle names an open
// connection of another link is refused whole (no Event Monitor lines either: they would show it
// as that connection's). A callback that this process's own code calls directly (not the
// library's delivery) is not checked.
//
// A callback chooses its connections under the connection list's lock and marks each (its
// indication-hold count) before the lock goes, so a connection it holds is neither closed
// under it nor freed: a close takes the connection out of the list under the same lock, then
// waits for the marks to go (DteAwaitIndicationHolds, up to the timing profile's bound) before
// it gives up the list's reference. When the bound passes first, the close leaves that reference
// to the last callback that lets go.
#pragma once

#include <vector>

#include "dmi/dmitypes.h"

struct DteConnection;

class DteIndicationHolds {
public:
    // The open connection whose id is the handle; else every open local connection, in list
    // order (each only when the indication came over its link, see above).
    explicit DteIndicationHolds(DmiUnsigned handle);
    ~DteIndicationHolds();
    DteIndicationHolds(const DteIndicationHolds&) = delete;
    DteIndicationHolds& operator=(const DteIndicationHolds&) = delete;

    const std::vector<DteConnection*>& connections() const { return held_; }

private:
    std::vector<DteConnection*> held_;
};

// False when the indication is refused by the sender check (see above).
bool DteIndicationSenderAccepted(DmiUnsigned handle);
