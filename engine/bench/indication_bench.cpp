// Indications per second from an in-process dmispd to the Event Monitor sink of a started engine
// (the callbacks write each event's account line by line on channel 3, and the sink keeps every
// line, as the Event Monitor's queue does), beside the rate at which the same events reach a bare
// dmilink client callback that only counts them. Both sides receive over the same local link and
// the same events are injected the same way (four control clients of the SP at once, each event
// one row of three values); each side's clock runs from the first injection until its receiver
// holds the last event. The sides take turns for seven rounds after one warm-up round each; each
// round's figure is the engine's rate over the bare callback's, reported as min, median and max.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// Counts what arrived and wakes the timer at the target.
struct Arrivals {
    std::mutex mutex;
    std::condition_variable reached;
    std::size_t count = 0;
    std::size_t target = 0;

    void reset(std::size_t goal)
    {
        std::lock_guard lock(mutex);
        count = 0;
        target = goal;
    }
    void add()
    {
        std::lock_guard lock(mutex);
        if (++count == target) {
            reached.notify_all();
        }
    }
    bool wait()
    {
        std::unique_lock lock(mutex);
        return reached.wait_for(lock, kPatience, [this] { return count >= target; });
    }
};

Arrivals& arrivals()
{
    static Arrivals a;
    return a;
}

DmiErrorStatus countEvent(DmiUnsigned, DmiNodeAddress*, DmiString*, DmiId, DmiDate*, DmiMultiRowData*)
{
    arrivals().add();
    return 0;
}

const DmiIndicationCallbacks kBareTable{countEvent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The Event Monitor's side of channel 3: every line is kept (and counted) as it comes.
class KeepingSink : public DteChannelSink {
public:
    bool post(std::uint32_t, DteChannelPayload payload) override
    {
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

// Injects every event of a round from four control clients at once; false when one failed.
bool injectRound(const std::string& socket)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> injectors;
    for (int t = 0; t < kInjectors; ++t) {
        injectors.emplace_back([&, t] {
            enginetest::SpControl control(socket);
            std::string cls("BENCH|Signal|001", 17);
            DmiString className{static_cast<std::uint32_t>(cls.size()), cls.data()};
            for (int i = 0; i < kEventsEach; ++i) {
                DmiAttributeData values[3]{};
                for (int v = 0; v < 3; ++v) {
                    values[v].id = static_cast<DmiId>(v + 1);
                    values[v].data.type = 5;
                    values[v].data.value.integer = t * kEventsEach + i + v;
                }
                DmiAttributeValues list{3, values};
                DmiRowData row{1, 2, &className, nullptr, &list};
                DmiMultiRowData rows{1, &row};
                if (control.injectEvent(1, 0x02, nullptr, &rows) != 0) {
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

// One round: the seconds from the first injection until `expected` arrivals; negative on failure.
double timedRound(const std::string& socket, std::size_t expected)
{
    arrivals().reset(expected);
    const auto start = Clock::now();
    if (!injectRound(socket) || !arrivals().wait()) {
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The number of lines the engine writes for one of the round's events.
std::size_t linesPerEvent(const std::string& socket, KeepingSink& sink)
{
    arrivals().reset(SIZE_MAX);
    enginetest::SpControl control(socket);
    std::string cls("BENCH|Signal|001", 17);
    DmiString className{static_cast<std::uint32_t>(cls.size()), cls.data()};
    DmiAttributeData values[3]{};
    for (int v = 0; v < 3; ++v) {
        values[v].id = static_cast<DmiId>(v + 1);
        values[v].data.type = 5;
    }
    DmiAttributeValues list{3, values};
    DmiRowData row{1, 2, &className, nullptr, &list};
    DmiMultiRowData rows{1, &row};
    control.injectEvent(1, 0x02, nullptr, &rows);
    std::size_t seen = 0;
    for (int quiet = 0; quiet < 200; ++quiet) {  // until no line came for 200 ms
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard lock(arrivals().mutex);
        if (arrivals().count != seen) {
            seen = arrivals().count;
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
        const double s = timedRound(socket, kEvents);
        StopIndicationDelivery();
        return s;
    };
    std::size_t perEvent = 0;
    const auto engineRound = [&] {
        DteStartup(nullptr);
        if (perEvent == 0) {
            perEvent = linesPerEvent(socket, sink);
        }
        const double s = perEvent != 0 ? timedRound(socket, perEvent * kEvents) : -1;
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
            const double bare = bareRound();
            const double engine = engineRound();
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
    state.counters["engine_per_s"] = kEvents * rounds / engineTotal;
    state.counters["bare_per_s"] = kEvents * rounds / bareTotal;
    state.counters["lines_per_event"] = static_cast<double>(perEvent);
    state.SetLabel("8000 events a round, 4 injecting clients");
}

}  // namespace

BENCHMARK(BM_IndicationsToTheEventMonitorVersusABareCallback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
