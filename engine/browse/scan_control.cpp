// Starting, ending and stopping a connection's browse scan, and the waits for it (see
// scan_control.h for who may change what).
#include "browse/scan_control.h"

#include <atomic>
#include <chrono>

#include "connections/connection.h"
#include "connections/notify_channel.h"
#include "engine/dte.h"
#include "platform/thread.h"
#include "platform/timing.h"
#include "pool/thread_pool.h"

using namespace dte_scan_state;

namespace {

constexpr DteStatus kWaitingForScan = 0x60000D04;
constexpr DteStatus kScanWaitOver = 0x60000D06;

std::atomic<DteScanObserver>& observer()
{
    static std::atomic<DteScanObserver> hook{nullptr};
    return hook;
}

void observe(const DteConnection& c, std::uint32_t from, std::uint32_t to)
{
    if (DteScanObserver hook = observer().load()) {
        hook(&c, from, to);
    }
}

bool claimScanWord(DteConnection& c)
{
    std::uint32_t idle = 0;
    return c.scanBusy.compare_exchange_strong(idle, 1);
}

bool isOpen(const DteConnection& c) { return c.open.load() != 0; }

// Whether executors can take a scan now.
bool poolTakesScans()
{
    return DteIsStarted() && DteSlotCountStarted() > kDteFirstExecutorSlot &&
           DteSlot(kDteFirstExecutorSlot).alive.load() == 1;
}

bool scanCanRun(const DteConnection& c) { return poolTakesScans() && isOpen(c); }

// Holding the scan word, no scan will run: the state says so (3841), the word is let go and the
// scan's reference given up. False when a scan was asked for meanwhile and can run: the caller
// then holds the word (and the reference) again and tries the hand-over again.
bool settleWithoutScan(DteConnection& c)
{
    const bool canRun = scanCanRun(c);
    std::uint32_t state = c.scanState.load();
    do {
        if (canRun && DteScanWanted(state)) {
            return false;
        }
    } while (!c.scanState.compare_exchange_weak(state, kDone));
    observe(c, state, kDone);
    c.scanBusy.store(0);
    if (canRun && DteScanWanted(c.scanState.load()) && claimScanWord(c)) {
        return false;
    }
    DteReleaseConnection(&c);
    return true;
}

// Holding the scan word and a reference for the scan: hands the scan to an idle executor, or
// settles the state when none can take it or the scan is no longer wanted.
void handOverOrSettle(DteConnection& c)
{
    for (;;) {
        if (scanCanRun(c)) {
            const auto wanted = [&c] { return scanCanRun(c) && DteScanWanted(c.scanState.load()); };
            if (DteHandJobToExecutor(kDteFirstExecutorSlot, kDteJobBrowseScan, &c, wanted) != kDteNoSlot) {
                return;
            }
        }
        if (settleWithoutScan(c)) {
            return;
        }
    }
}

// Moves any state but a failure and "done" to `to`; false when the state is one of those two.
bool moveUnlessEnded(DteConnection& c, std::uint32_t to)
{
    std::uint32_t state = c.scanState.load();
    do {
        if (state == kFailed || state == kDone) {
            return false;
        }
    } while (!c.scanState.compare_exchange_weak(state, to));
    return true;
}

bool pastDeadline(std::chrono::steady_clock::time_point deadline) { return std::chrono::steady_clock::now() >= deadline; }

std::chrono::steady_clock::time_point deadlineFromNow()
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(platform::timing().scanWaitLimitMs);
}

}  // namespace

std::uint32_t DteGetBrowseScanState(const DteConnection* connection)
{
    return connection != nullptr ? connection->scanState.load() : kDone;
}

void DteSetScanObserver(DteScanObserver hook) { observer().store(hook); }

bool DteMoveScanState(DteConnection& connection, std::uint32_t from, std::uint32_t to)
{
    if (!connection.scanState.compare_exchange_strong(from, to)) {
        return false;
    }
    observe(connection, from, to);
    return true;
}

void DteStartBrowseScan(DteConnection* connection)
{
    if (connection == nullptr || !isOpen(*connection) || !claimScanWord(*connection)) {
        // A scan that holds the word picks up the state its caller set.
        return;
    }
    DteAcquireConnection(connection);
    platform::pause(platform::timing().scanStartPauseMs);
    handOverOrSettle(*connection);
}

bool DteEndBrowseScan(DteConnection& connection)
{
    connection.scanBusy.store(0);
    if (connection.scanState.load() != kDone && claimScanWord(connection)) {
        return false;
    }
    DteReleaseConnection(&connection);
    return true;
}

void DteStopBrowseScan(DteConnection& c)
{
    if (c.scanBusy.load() == 0) {
        return;
    }
    c.scanState.store(kFailed);
    while (c.scanBusy.load() != 0) {
        platform::pause(platform::timing().pollMs);
    }
    platform::pause(platform::timing().disconnectSettleMs);
}

void DteRequestBrowseRescan(DteConnection* connection)
{
    if (connection == nullptr) {
        return;
    }
    // A disconnect closes the connection before it marks the scan failed; a first scan that has
    // not begun lists everything anyway; a connection without a cache (its first scan was
    // stopped before it began) gets its first scan.
    const std::uint32_t entry = connection->browseCache.load() != 0 ? kComponents : kNotStarted;
    std::uint32_t state = connection->scanState.load();
    do {
        if (!isOpen(*connection) || state == kNotStarted || state == kStarting) {
            return;
        }
    } while (!connection->scanState.compare_exchange_weak(state, entry));
    DteStartBrowseScan(connection);
}

void DteRescanAfterAddComponent(DteConnection& connection, const std::function<bool()>& stop)
{
    const platform::TimingProfile& t = platform::timing();
    DtePostInfoText(kWaitingForScan);
    moveUnlessEnded(connection, kComplete);
    const auto deadline = deadlineFromNow();
    // A state other than "done" with the scan word let go on two polls in a row: nothing runs
    // that would move it.
    int idlePolls = 0;
    while (connection.scanState.load() != kDone && isOpen(connection) && !(stop && stop()) && !pastDeadline(deadline)) {
        idlePolls = connection.scanBusy.load() == 0 ? idlePolls + 1 : 0;
        if (idlePolls >= 2) {
            break;
        }
        platform::pause(t.installPollMs);
    }
    DtePostInfoText(kScanWaitOver);
    DteRequestBrowseRescan(&connection);
}

void DteRescanBrowseCache(DteConnection* connection)
{
    if (connection == nullptr) {
        return;
    }
    const platform::TimingProfile& t = platform::timing();
    const auto deadline = deadlineFromNow();
    std::uint32_t pauseMs = t.indicationBaseMs;
    while (connection->scanBusy.load() != 0 && isOpen(*connection) && !pastDeadline(deadline)) {
        platform::pause(pauseMs);
        pauseMs += t.indicationStepMs;
    }
    DteRequestBrowseRescan(connection);
}

void DteWaitForScanLevel(const DteConnection& connection, std::uint32_t level, std::uint32_t pauseMs)
{
    for (std::uint32_t state = connection.scanState.load(); DteScanWanted(state) && state <= level;
         state = connection.scanState.load()) {
        platform::pause(pauseMs);
    }
}
