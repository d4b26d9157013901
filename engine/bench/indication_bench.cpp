// Indications per second from the client library's delivery to the Event Monitor sink of a
// started engine (the callbacks write each event's account line by line on channel 3, and the
// sink keeps every line, as the Event Monitor's queue does), beside the rate at which the same
// events reach a bare dmilink client callback that only counts them. Both sides receive over the
// same local link from an in-process dmispd. So that the source never sets the pace, each round's
// events wait in the library before the clock starts: the round's first event (the gate) holds
// the library's delivery thread in the receiver (the bare callback, or the sink's first line)
// while four control clients of the SP inject the other 8,000 (each one row of three values) and
// a round trip on the link takes in what the SP sent before it; the clock then runs from opening
// the gate until the receiver holds the last event, the gate's own included. The sides take
// turns for seven rounds after one warm-up round each, the side that goes first changing from
// round to round; each round's figure is the engine's rate over the bare callback's, reported as
// min, median and max.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dmi/dmilink.h"
#include "engine/dte.h"
#include "engine/dte_channels.h"
#include "indication_fixture_engine.h"
#include "sp_fixture_engine.h"

namespace {

constexpr int kInjectors = 4;
constexpr int kEventsEach = 2000;  // 8000 a round: below what the library lets wait
constexpr int kEvents = kInjectors * kEventsEach;
constexpr int kRounds = 7;
constexpr auto kPatience = std::chrono::seconds(60);

using Clock = std::chrono::steady_clock;

// Counts what arrived, notes the time the target was reached and wakes the timer then.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable reached;
    std::atomic<std::size_t> count{0};
    std::size_t target = SIZE_MAX;
    Clock::time_point at{};

    void reset(std::size_t goal)
    {
        std::lock_guard lock(mutex);
        count.store(0);
        target = goal;
    }
    void add()
    {
        if (count.fetch_add(1) + 1 == target) {
            std::lock_guard lock(mutex);
            at = Clock::now();
            reached.notify_all();
        }
    }
    // The time the target was reached; nothing after the patience without it.
    std::optional<Clock::time_point> wait()
    {
        std::unique_lock lock(mutex);
        if (!reached.wait_for(lock, kPatience, [this] { return count.load() >= target; })) {
            return std::nullopt;
        }
        return at;
    }
};

Arrivals& arrivals()
{
    static Arrivals a;
    return a;
}

// The gate of a round: the receiver's first arrival waits at it, so the library's delivery thread
// stops while the round's events are queued behind it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    std::atomic<bool> armed{false};  // the next arrival stops at the gate
    bool holding = false;            // an arrival waits at it
    bool open = true;

    void arm()
    {
        std::lock_guard lock(mutex);
        armed.store(true);
        holding = false;
        open = false;
    }
    // Called by the receiver for each arrival: the first after arm() waits until release(); the
    // others pass without a lock.
    void pass()
    {
        if (!armed.load()) {
            return;
        }
        std::unique_lock lock(mutex);
        if (!armed.load()) {
            return;
        }
        armed.store(false);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    bool waitHolding()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [this] { return holding; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        armed.store(false);
        open = true;
        changed.notify_all();
    }
};

Gate& gate()
{
    static Gate g;
    return g;
}

DmiErrorStatus countEvent(DmiUnsigned, DmiNodeAddress*, DmiString*, DmiId, DmiDate*, DmiMultiRowData*)
{
    gate().pass();
    arrivals().add();
    return 0;
}

const DmiIndicationCallbacks kBareTable{countEvent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The Event Monitor's side of channel 3: every line is kept (and counted) as it comes.
class KeepingSink : public DteChannelSink {
public:
    bool post(std::uint32_t, DteChannelPayload payload) override
    {
        gate().pass();
        {
            std::lock_guard lock(mutex_);
            lines_.push_back(std::move(payload.line));
        }
        arrivals().add();
        return true;
    }
    void send(std::uint32_t, const std::string&) override {}
    void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Injects one event of the bench's shape from the control client; false when it failed.
bool injectOne(enginetest::SpControl& control, std::int32_t first)
{
    std::string cls("BENCH|Signal|001", 17);
    DmiString className{static_cast<std::uint32_t>(cls.size()), cls.data()};
    DmiAttributeData values[3]{};
    for (int v = 0; v < 3; ++v) {
        values[v].id = static_cast<DmiId>(v + 1);
        values[v].data.type = 5;
        values[v].data.value.integer = first + v;
    }
    DmiAttributeValues list{3, values};
    DmiRowData row{1, 2, &className, nullptr, &list};
    DmiMultiRowData rows{1, &row};
    return control.injectEvent(1, 0x02, nullptr, &rows) == 0;
}

// Injects every event of a round from four control clients at once; false when one failed.
bool injectRound(const std::string& socket)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> injectors;
    for (int t = 0; t < kInjectors; ++t) {
        injectors.emplace_back([&, t] {
            enginetest::SpControl control(socket);
            for (int i = 0; i < kEventsEach; ++i) {
                if (!injectOne(control, t * kEventsEach + i)) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& t : injectors) {
        t.join();
    }
    return failures.load() == 0;
}

// One round: the gate event, the round's events queued behind it, then the seconds from opening
// the gate until `expected` arrivals (the gate's included); negative on failure.
double timedRound(const std::string& socket, DmiHandle link, std::size_t expected)
{
    arrivals().reset(expected);
    gate().arm();
    enginetest::SpControl control(socket);
    bool ok = injectOne(control, -1) && gate().waitHolding() && injectRound(socket);
    // The SP sends each injection's event right after answering the injector; a round trip on the
    // link now brings in what the SP sent before answering it, so the round's events wait in the
    // library (one still being sent follows within microseconds).
    DmiString* language = nullptr;
    ok = ok && DmiGetConfig(link, &language) == 0;
    ReleaseDmiString(language, 0);
    const auto start = Clock::now();
    gate().release();
    const std::optional<Clock::time_point> end = arrivals().wait();
    if (!ok || !end) {
        return -1;
    }
    return std::chrono::duration<double>(*end - start).count();
}

// The number of lines the engine writes for one of the round's events.
std::size_t linesPerEvent(const std::string& socket, KeepingSink& sink)
{
    arrivals().reset(SIZE_MAX);
    enginetest::SpControl control(socket);
    injectOne(control, 0);
    std::size_t seen = 0;
    for (int quiet = 0; quiet < 200; ++quiet) {  // until no line came for 200 ms
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (arrivals().count.load() != seen) {
            seen = arrivals().count.load();
            quiet = 0;
        }
    }
    sink.clear();
    return seen;
}

void BM_IndicationsToTheEventMonitorVersusABareCallback(benchmark::State& state)
{
    enginetest::LocalSp sp;
    if (!sp.running()) {
        state.SkipWithError(sp.error().c_str());
        return;
    }
    const std::string socket = sp.folder() + "/sp.sock";
    DmiHandle link = 0;  // the local link both sides receive on
    DmiRegister(&link);
    KeepingSink sink;
    DteSubscribeChannel(kDteChannelEvents, &sink, 0x401);

    const auto bareRound = [&] {
        SetIndicationCallbacks(&kBareTable, 0);
        StartIndicationDelivery();
        const double s = timedRound(socket, link, kEvents + 1);
        StopIndicationDelivery();
        return s;
    };
    std::size_t perEvent = 0;
    const auto engineRound = [&] {
        DteStartup(nullptr);
        if (perEvent == 0) {
            perEvent = linesPerEvent(socket, sink);
        }
        const double s = perEvent != 0 ? timedRound(socket, link, perEvent * (kEvents + 1)) : -1;
        DteShutdown();
        sink.clear();
        return s;
    };

    std::vector<double> ratios;
    double bareTotal = 0;
    double engineTotal = 0;
    bool failed = bareRound() < 0 || engineRound() < 0;  // warm-up
    for (auto _ : state) {
        for (int round = 0; round < kRounds && !failed; ++round) {
            double bare = 0;
            double engine = 0;
            if (round % 2 == 0) {
                bare = bareRound();
                engine = engineRound();
            } else {
                engine = engineRound();
                bare = bareRound();
            }
            failed = bare < 0 || engine < 0;
            bareTotal += bare;
            engineTotal += engine;
            ratios.push_back(bare / engine);  // the engine's rate over the bare callback's
        }
    }
    DteUnsubscribeChannel(kDteChannelEvents);
    DmiUnregister(link);
    if (failed || ratios.empty()) {
        state.SkipWithError("events were lost or an injection failed");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const double rounds = static_cast<double>(ratios.size());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    state.counters["engine_per_s"] = (kEvents + 1) * rounds / engineTotal;
    state.counters["bare_per_s"] = (kEvents + 1) * rounds / bareTotal;
    state.counters["lines_per_event"] = static_cast<double>(perEvent);
    state.SetLabel("8001 events a round, queued before the clock starts");
}

}  // namespace

BENCHMARK(BM_IndicationsToTheEventMonitorVersusABareCallback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
