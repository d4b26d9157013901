// Who may run a connection's browse scan, and the waits for it.
//
// The scan word (the connection's scan busy word) is the one claim on a connection's scan: a
// start takes it from 0 to 1 in one atomic step, together with a reference on the connection
// for the scan, and only the holder changes the state word through the scan's own transitions.
// Everyone else only asks: a rescan (512), a stop (3840, a DmiAddComponent) or a failure (3584, a
// disconnect). The scan's transitions move the state only from the value they expect, so what
// others set is never overwritten; the scan then acts on it at its next test.
//
// When the holder lets go of the word and the state shows that a scan was asked for meanwhile
// (its start found the word taken and left the work to the holder), it takes the word back and
// goes on, so no request is lost. A start that cannot hand the scan to an executor (the engine
// stops, the connection closed, or a stop was asked for) settles the state at 3841 itself: no
// waiter ever waits for a scan that will not run, and a scan never needs an executor that its
// waiter holds.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/dte_browse.h"

struct DteConnection;

// True while the state asks for a scan to run (256 to 1024).
inline bool DteScanWanted(std::uint32_t state) { return state < dte_scan_state::kFailed; }

// Moves the state from `from` to `to`; false (nothing changed) when it no longer is `from`.
bool DteMoveScanState(DteConnection& connection, std::uint32_t from, std::uint32_t to);

// Told of every state change the scan and its start make (tests watch the scan's path with it);
// runs on the thread that made the change.
using DteScanObserver = void (*)(const DteConnection* connection, std::uint32_t from, std::uint32_t to);
void DteSetScanObserver(DteScanObserver observer);

// The scan job's end: lets go of the scan word; true when the scan is over (its reference is
// then given up), false when it took the word back because a rescan or a stop was asked for
// meanwhile (the caller runs the states again).
bool DteEndBrowseScan(DteConnection& connection);

// Asks for a rescan of an open connection (state 512, never over a disconnect's failure; 256
// while the connection has no cache yet) and starts it.
void DteRequestBrowseRescan(DteConnection* connection);

// What a DmiAddComponent does after its command: posts 0x60000D04, stops a running scan (3840),
// waits in pauses until no scan runs (or `stop`, the connection's close, or the wait's bound),
// posts 0x60000D06 and asks for a rescan.
void DteRescanAfterAddComponent(DteConnection& connection, const std::function<bool()>& stop);

// What an indication of an added component or group does per connection: waits while a scan
// runs (pauses growing per try; up to the bound, or until the connection closes), then asks for
// a rescan.
void DteRescanBrowseCache(DteConnection* connection);

// Waits in pauses while the scan has not passed the level (512 components, 768 groups, 1024
// attributes): while the state is 256, 257 or a listing level up to `level`.
void DteWaitForScanLevel(const DteConnection& connection, std::uint32_t level, std::uint32_t pauseMs);
