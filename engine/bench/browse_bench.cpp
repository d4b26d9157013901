// The browse scan of a Service Provider holding 100 components of 20 groups x 30 attributes,
// beside the same sequence of list calls (components, then each component's groups, then each
// group's attributes, pragma and description asked for, every reply released) made directly
// through dmilink from one thread, against the same in-process Service Provider. The two sides
// take turns for eleven rounds after one round each that warms both up, the side that goes first
// changing from round to round; each round's figure is the scan's time over the direct calls'
// time, reported as the minimum, median and maximum. The scan's clock runs from its start to its
// end as the scan reports it (the hand-over to an executor included); the previous round's
// cache is deleted before either clock starts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browse/scan_control.h"
#include "browse_fixture_engine.h"
#include "connections/connection.h"
#include "database/database.h"
#include "dmi/dmilink.h"
#include "engine/dte.h"
#include "engine/dte_browse.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"

namespace {

constexpr int kComponents = 100;
constexpr int kGroups = 20;
constexpr int kAttributes = 30;
constexpr int kRounds = 11;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The direct calls; the number of attributes listed.
std::size_t listDirectly(DmiHandle h)
{
    std::size_t attributes = 0;
    DmiComponentList* components = nullptr;
    DmiListComponents(h, 1, 0, 1, 1, 1, &components);
    for (std::uint32_t i = 0; components != nullptr && i < components->count; ++i) {
        const DmiId c = components->list[i].id;
        DmiGroupList* groups = nullptr;
        DmiListGroups(h, 1, 0, 1, 1, c, 1, &groups);
        for (std::uint32_t j = 0; groups != nullptr && j < groups->count; ++j) {
            DmiAttributeList* list = nullptr;
            DmiListAttributes(h, 1, 0, 1, 1, c, groups->list[j].id, 0, &list);
            attributes += list != nullptr ? list->count : 0;
            ReleaseDmiAttributeList(list, 0);
        }
        ReleaseDmiGroupList(groups, 0);
    }
    ReleaseDmiComponentList(components, 0);
    return attributes;
}

// The scan's end, told by the scan itself, so the waiting thread takes no CPU from the scan.
struct ScanEnd {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
};

ScanEnd& scanEnd()
{
    static ScanEnd end;
    return end;
}

void noteEnd(const DteConnection*, std::uint32_t, std::uint32_t to)
{
    if (to == dte_scan_state::kDone) {
        std::lock_guard lock(scanEnd().mutex);
        scanEnd().ended = true;
        scanEnd().done.notify_all();
    }
}

// One first scan of the connection into a new cache; false when it did not complete.
bool scanOnce(DteConnection* c)
{
    ScanEnd& end = scanEnd();
    {
        std::lock_guard lock(end.mutex);
        end.ended = false;
    }
    c->scanState.store(dte_scan_state::kNotStarted);
    DteStartBrowseScan(c);
    {
        std::unique_lock lock(end.mutex);
        end.done.wait(lock, [&] { return end.ended; });
    }
    while (c->scanBusy.load() != 0) {
        std::this_thread::yield();
    }
    return c->browseCache.load() != 0;
}

std::size_t cachedAttributes(const DteConnection* c)
{
    std::size_t attributes = 0;
    DteRequestBlock b;
    b.connection = const_cast<DteConnection*>(c);
    for (const DteComponentInfo* ci = DteBrowseFirstComponent(&b); ci != nullptr; ci = DteBrowseNextComponent(&b)) {
        DteRequestBlock g = b;
        for (const DteGroupInfo* gi = DteBrowseFirstGroup(&g); gi != nullptr; gi = DteBrowseNextGroup(&g)) {
            DteRequestBlock a = g;
            for (const DteAttributeInfo* ai = DteBrowseFirstAttribute(&a); ai != nullptr; ai = DteBrowseNextAttribute(&a)) {
                ++attributes;
            }
        }
    }
    return attributes;
}

void BM_BrowseScanVersusDirectLists(benchmark::State& state)
{
    platform::TimingProfile quick;
    quick.scanStartPauseMs = 0;
    quick.pollMs = 1;
    quick.disconnectSettleMs = 0;
    platform::TimingOverride timing(quick);
    enginetest::LocalSp sp;
    if (!sp.running()) {
        state.SkipWithError(sp.error().c_str());
        return;
    }
    DmiHandle direct = 0;
    DmiRegister(&direct);
    for (int i = 0; i < kComponents; ++i) {
        if (enginetest::installMif(direct, enginetest::generatedMif("Bench " + std::to_string(i), kGroups, kAttributes)) == 0) {
            state.SkipWithError("the components could not be installed");
            return;
        }
    }
    DteStartup(nullptr);
    DteSetScanObserver(&noteEnd);
    DteConnection* c = DteConstructConnection("", "local", "", 0);
    c->open.store(1);

    std::vector<double> ratios;
    double scanTotal = 0;
    double directTotal = 0;
    std::size_t listed = 0;
    std::size_t cached = 0;
    scanOnce(c);
    DteDeleteConnectionDatabase(c->browseCache.exchange(0));
    listDirectly(direct);
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double scan = 0;
            double lists = 0;
            const auto scanSide = [&] {
                const auto start = Clock::now();
                const bool scanned = scanOnce(c);
                scan = secondsSince(start);
                cached = scanned ? cachedAttributes(c) : 0;
                DteDeleteConnectionDatabase(c->browseCache.exchange(0));
            };
            const auto directSide = [&] {
                const auto start = Clock::now();
                listed = listDirectly(direct);
                lists = secondsSince(start);
            };
            if (round % 2 == 0) {
                scanSide();
                directSide();
            } else {
                directSide();
                scanSide();
            }
            scanTotal += scan;
            directTotal += lists;
            ratios.push_back(scan / lists);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    state.counters["scan_ms"] = 1000 * scanTotal / static_cast<double>(ratios.size());
    state.counters["direct_ms"] = 1000 * directTotal / static_cast<double>(ratios.size());
    state.counters["attributes"] = static_cast<double>(listed);
    if (cached != listed) {
        state.SkipWithError("the cache does not hold what the direct calls listed");
    }
    state.SetLabel("100 components x 20 groups x 30 attributes");

    c->open.store(0);
    DteSetScanObserver(nullptr);
    DteDestroyConnection(c);
    DteShutdown();
    DmiUnregister(direct);
}

}  // namespace

BENCHMARK(BM_BrowseScanVersusDirectLists)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
