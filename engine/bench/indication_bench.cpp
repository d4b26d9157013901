// Indications per second to the Event Monitor sink of a started engine (the callbacks write each
// event's account line by line on channel 3, and the sink keeps every line, as the Event
// Monitor's queue does), beside the rate at which the same events reach a bare dmilink client
// callback that only counts them. Both sides receive over the same local link from an in-process
// dmispd and decode in the same library code; the sides take turns for seven rounds after one
// warm-up round each, the side that goes first changing from round to round; each round's figure
// is the engine's rate over the bare callback's, reported as min, median and max. Two readings:
//
// Live (the goal's figure: delivery from dmispd). Control clients of the SP inject 8,000 events
// (each one row of three values), each keeping 32 requests unanswered, while the receiver takes
// them; each side's clock runs from the first event it received to the last. The number of
// injectors is chosen first: the bare side's rate is read for 1 to 8 of them (all printed) and the
// count that gave the highest rate feeds both sides, so the SP's own sending sets the pace, not
// the injectors'. (Every control client is a local client, which the SP sends each event too, so
// more injectors make the SP slower here, not faster.)
//
// Drain (the engine's own cost beside a bare dispatch). Each round's events wait in the library
// before the clock starts: the round's first event (the gate) holds the library's delivery thread
// in the receiver (the bare callback, or the sink's first line) while four control clients inject
// the other 8,000 and a round trip on the link takes in what the SP sent before it; the clock then
// runs from opening the gate until the receiver holds the last event, the gate's own included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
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

constexpr int kInjectors = 4;  // the drain's
constexpr int kEvents = 8000;   // a round's: below what the library lets wait
constexpr int kInjectorCounts[] = {1, 2, 4, 8};  // the live reading's choice (each divides kEvents)
constexpr std::size_t kWindow = 32;  // requests a live injector keeps unanswered (the SP takes 64)
constexpr int kScanRounds = 3;  // bare live rounds for each injector count
constexpr int kRounds = 7;
constexpr auto kPatience = std::chrono::seconds(60);

using Clock = std::chrono::steady_clock;

// Counts what arrived, notes the time the target was reached and wakes the timer then.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable reached;
    std::atomic<std::size_t> count{0};
    std::size_t target = SIZE_MAX;
    Clock::time_point first{};  // written by the one delivery thread before `at`
    Clock::time_point at{};

    void reset(std::size_t goal)
    {
        std::lock_guard lock(mutex);
        count.store(0);
        target = goal;
    }
    void add()
    {
        const std::size_t before = count.fetch_add(1);
        if (before == 0) {
            first = Clock::now();
        }
        if (before + 1 == target) {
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
    // The seconds from the first arrival to the target's; negative after the patience.
    double span()
    {
        const std::optional<Clock::time_point> end = wait();
        std::lock_guard lock(mutex);
        return end ? std::chrono::duration<double>(*end - first).count() : -1;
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

// The rows of one event of the bench's shape: one row of three integers from `first` up.
class BenchRows {
public:
    explicit BenchRows(std::int32_t first)
    {
        for (int v = 0; v < 3; ++v) {
            values_[v].id = static_cast<DmiId>(v + 1);
            values_[v].data.type = 5;
            values_[v].data.value.integer = first + v;
        }
    }
    BenchRows(const BenchRows&) = delete;
    BenchRows& operator=(const BenchRows&) = delete;
    const DmiMultiRowData* rows() const { return &rows_; }

private:
    std::string cls_{"BENCH|Signal|001", 17};
    DmiString className_{static_cast<std::uint32_t>(cls_.size()), cls_.data()};
    DmiAttributeData values_[3]{};
    DmiAttributeValues list_{3, values_};
    DmiRowData row_{1, 2, &className_, nullptr, &list_};
    DmiMultiRowData rows_{1, &row_};
};

// Injects one event of the bench's shape from the control client; false when it failed.
bool injectOne(enginetest::SpControl& control, std::int32_t first)
{
    const BenchRows rows(first);
    return control.injectEvent(1, 0x02, nullptr, rows.rows()) == 0;
}

// Injects `kEvents` events from that many control clients at once, each keeping kWindow requests
// unanswered (all connected before the first injection); false when one failed.
bool injectEvents(const std::string& socket, int injectors)
{
    const int each = kEvents / injectors;
    std::atomic<int> failures{0};
    std::latch connected(injectors);
    std::vector<std::thread> threads;
    for (int t = 0; t < injectors; ++t) {
        threads.emplace_back([&, t] {
            enginetest::SpControl control(socket);
            std::optional<BenchRows> rows;
            connected.arrive_and_wait();
            const bool ok = control.injectEvents(each, kWindow, [&](std::size_t i) {
                rows.emplace(static_cast<std::int32_t>(t * each + i));
                return rows->rows();
            });
            if (!ok) {
                failures.fetch_add(1);
            }
        });
    }
    for (std::thread& t : threads) {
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
    bool ok = injectOne(control, -1) && gate().waitHolding() && injectEvents(socket, kInjectors);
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

// One live round: `injectors` clients inject the round's events while the receiver takes them; the
// seconds from the first of `expected` arrivals to the last; negative on failure.
double liveRound(const std::string& socket, int injectors, std::size_t expected)
{
    arrivals().reset(expected);
    const bool ok = injectEvents(socket, injectors);
    const double s = arrivals().span();
    return ok ? s : -1;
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

// The SP, the link both sides receive on and the engine's sink, with a round of each side run by
// a reading (which is given the number of arrivals a round's events make on that side).
class Sides {
public:
    Sides()
    {
        if (!sp_.running()) {
            return;
        }
        DmiRegister(&link_);
        DteSubscribeChannel(kDteChannelEvents, &sink_, 0x401);
    }
    ~Sides()
    {
        DteUnsubscribeChannel(kDteChannelEvents);
        DmiUnregister(link_);
    }
    Sides(const Sides&) = delete;
    Sides& operator=(const Sides&) = delete;

    const std::string& error() const { return sp_.error(); }
    bool running() const { return sp_.running(); }
    std::string socket() const { return sp_.folder() + "/sp.sock"; }
    DmiHandle link() const { return link_; }
    std::size_t linesPerEvent() const { return perEvent_; }

    template <typename Reading>
    double bare(Reading reading)
    {
        SetIndicationCallbacks(&kBareTable, 0);
        StartIndicationDelivery();
        const double s = reading(std::size_t{1});
        StopIndicationDelivery();
        return s;
    }
    template <typename Reading>
    double engine(Reading reading)
    {
        DteStartup(nullptr);
        if (perEvent_ == 0) {
            perEvent_ = ::linesPerEvent(socket(), sink_);
        }
        const double s = perEvent_ != 0 ? reading(perEvent_) : -1;
        DteShutdown();
        sink_.clear();
        return s;
    }

private:
    enginetest::LocalSp sp_;
    DmiHandle link_ = 0;
    KeepingSink sink_;
    std::size_t perEvent_ = 0;
};

// Rounds of both sides in turns after a warm-up of each; a reading takes the arrivals one event
// makes and gives a round's seconds for `events` events (negative on failure).
template <typename Reading>
void turns(benchmark::State& state, Sides& sides, int events, Reading reading)
{
    std::vector<double> ratios;
    double bareTotal = 0;
    double engineTotal = 0;
    bool failed = sides.bare(reading) < 0 || sides.engine(reading) < 0;  // warm-up
    for (auto _ : state) {
        for (int round = 0; round < kRounds && !failed; ++round) {
            double bare = 0;
            double engine = 0;
            if (round % 2 == 0) {
                bare = sides.bare(reading);
                engine = sides.engine(reading);
            } else {
                engine = sides.engine(reading);
                bare = sides.bare(reading);
            }
            failed = bare < 0 || engine < 0;
            bareTotal += bare;
            engineTotal += engine;
            ratios.push_back(bare / engine);  // the engine's rate over the bare callback's
        }
    }
    if (failed || ratios.empty()) {
        state.SkipWithError("events were lost or an injection failed");
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    const double rounds = static_cast<double>(ratios.size());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    state.counters["engine_per_s"] = events * rounds / engineTotal;
    state.counters["bare_per_s"] = events * rounds / bareTotal;
    state.counters["lines_per_event"] = static_cast<double>(sides.linesPerEvent());
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The goal's reading: events from the SP as it sends them, fed by the injector count at which the
// bare side was fastest.
void BM_LiveFromTheSp(benchmark::State& state)
{
    Sides sides;
    if (!sides.running()) {
        state.SkipWithError(sides.error().c_str());
        return;
    }
    const std::string socket = sides.socket();
    int best = 0;
    double bestRate = 0;
    for (const int injectors : kInjectorCounts) {
        std::vector<double> rates;
        for (int r = 0; r < kScanRounds; ++r) {
            const double s = sides.bare([&](std::size_t per) { return liveRound(socket, injectors, per * kEvents); });
            if (s <= 0) {
                state.SkipWithError("events were lost or an injection failed");
                return;
            }
            rates.push_back(kEvents / s);
        }
        const double rate = median(rates);
        state.counters["bare_per_s_" + std::to_string(injectors) + "_injectors"] = rate;
        if (rate > bestRate) {
            bestRate = rate;
            best = injectors;
        }
    }
    state.counters["injectors"] = best;
    turns(state, sides, kEvents, [&](std::size_t per) { return liveRound(socket, best, per * kEvents); });
    state.SetLabel("the goal's ratio (>= 0.8), as the goal compares delivery from dmispd: the SP's events live, fed "
                   "by the injector count at which the bare side was fastest; first to last event received on each side");
}

// The engine's own cost: each round's events queued in the library before the clock starts.
void BM_DrainQueuedEvents(benchmark::State& state)
{
    Sides sides;
    if (!sides.running()) {
        state.SkipWithError(sides.error().c_str());
        return;
    }
    const std::string socket = sides.socket();
    turns(state, sides, kEvents + 1,
          [&](std::size_t per) { return timedRound(socket, sides.link(), per * (kEvents + 1)); });
    state.SetLabel("not the goal's ratio: the engine's own cost beside a bare counting dispatch (8001 events a round "
                   "queued in the library before the clock starts)");
}

}  // namespace

BENCHMARK(BM_LiveFromTheSp)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrainQueuedEvents)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
