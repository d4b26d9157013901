// Where a connection meets modules that come later: its browse scan and its indication
// subscription. Each of these moves to its module when that module arrives.
#include "connections/connection.h"
#include "engine/dte.h"
#include "engine/dte_handle.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "pool/thread_pool.h"

// The connect hands its browse scan to an idle executor here. The scan itself (DteRunBrowseScan)
// does nothing yet; when it arrives it raises the busy word as it begins and lowers it at its
// end, and DteStopBrowseScan waits for that before a closed connection is freed.
void DteStartBrowseScan(DteConnection* connection)
{
    if (connection == nullptr || connection->scanBusy.load() != 0) {
        return;
    }
    if (!DteIsStarted() || DteSlotCountStarted() <= kDteFirstExecutorSlot) {
        return;
    }
    platform::pause(platform::timing().scanStartPauseMs);
    if (connection->scanBusy.load() != 0) {
        return;
    }
    DteHandJobToExecutor(kDteFirstExecutorSlot, kDteJobBrowseScan, connection);
}

// The indication subscription of a remote connection that wants indications.
void DteSubscribeIndications(DteConnection&) {}
void DteUnsubscribeIndications(DteConnection&) {}
