// The connections an indication acts on, held while the callback works on them.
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
    // order.
    explicit DteIndicationHolds(DmiUnsigned handle);
    ~DteIndicationHolds();
    DteIndicationHolds(const DteIndicationHolds&) = delete;
    DteIndicationHolds& operator=(const DteIndicationHolds&) = delete;

    const std::vector<DteConnection*>& connections() const { return held_; }

private:
    std::vector<DteConnection*> held_;
};
