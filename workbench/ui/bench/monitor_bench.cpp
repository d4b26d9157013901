// Commands per second of a TEL run (DmiGetAttribute, 50 in flight) with the Test Monitor open
// offscreen, beside the same run with no monitor, in one process: five rounds of each in turns,
// the ratio of each round's pair, and a check that the monitor held every line the logger sent.
// Both sides log to the monitor channel only and keep the window thread handling its events
// while the run goes on; only the monitor's presence differs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/dte.h"
#include "engine/dte_channels.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "engine/dte_log.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "sp_fixture_engine.h"
#include "workbench/monitor_view.h"

namespace {

constexpr DteCommandCode kGetAttribute = 0x3001;
constexpr std::uint16_t kCommands = 20000;
constexpr std::uint16_t kInFlight = 50;
constexpr int kRounds = 5;
constexpr std::uint32_t kCompletedMessage = 0x8005;
constexpr std::uint32_t kMonitorMessage = 0x0401;

class CountingSink final : public DteChannelSink {
public:
    bool post(std::uint32_t, DteChannelPayload) override {
        ++posts;
        return true;
    }
    void send(std::uint32_t, const std::string&) override { ++sends; }
    std::atomic<int> posts{0};
    std::atomic<long> sends{0};
};

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "monitor_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// One run, the window thread handling its events until the completion arrives: commands/s.
double timedRun(DteHandle tel, CountingSink& completions) {
    const int before = completions.posts.load();
    DteSubmitRecord record;
    record.tel = tel;
    record.iterationCount = 1;
    record.maxSimultaneous = kInFlight;
    const auto start = std::chrono::steady_clock::now();
    if (DteSubmitTel(&record) != 0) return 0;
    while (completions.posts.load() == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return kCommands / seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_TestMonitorBesideNoMonitor(benchmark::State& state) {
    qtApp();
    enginetest::LocalSp sp;
    if (!sp.running()) {
        state.SkipWithError(sp.error().c_str());
        return;
    }
    DteStartupBlock block{};
    DteStartup(&block);
    CountingSink completions;
    DteSubscribeChannel(kDteChannelTelCompleted, &completions, kCompletedMessage);
    DteConnection* connection = DteOpenConnection("", "local", "");
    DteLogOptions options;
    options.logToMonitor = 1;
    DteSetLogOptions(&options);
    const DteHandle tel = DteCreateTel();
    DteTelCommand* records = DteInitTelCommands(nullptr, 1);
    records[0].repeat = kCommands;
    records[0].command = kGetAttribute;
    records[0].connectionNumber = 1;
    records[0].componentId = 1;
    records[0].groupId = 1;
    records[0].attributeId = 1;
    DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(records));

    // The lines one run sends, counted once outside the timed rounds.
    CountingSink counter;
    DteSubscribeChannel(kDteChannelTestMonitor, &counter, kMonitorMessage);
    timedRun(tel, completions);
    DteUnsubscribeChannel(kDteChannelTestMonitor);
    const long linesPerRun = counter.sends.load();

    std::vector<double> ratios, without, with;
    bool everyLineHeld = linesPerRun > 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            without.push_back(timedRun(tel, completions));
            auto monitor = std::make_unique<workbench::CTestMonView>(nullptr);
            monitor->resize(800, 600);
            monitor->show();
            monitor->onInitialUpdate();
            with.push_back(timedRun(tel, completions));
            // The logger has sent the run's last line when the completion comes; the window
            // takes what is still queued.
            monitor->takeQueuedLines();
            everyLineHeld = everyLineHeld && static_cast<long>(monitor->lines().count()) == linesPerRun;
            monitor.reset();
            ratios.push_back(with.back() / without.back());
        }
    }
    state.counters["lines_per_run"] = static_cast<double>(linesPerRun);
    state.counters["no_monitor_cmd_per_s"] = median(without);
    state.counters["monitor_cmd_per_s"] = median(with);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["every_line_held"] = everyLineHeld ? 1 : 0;
    if (!everyLineHeld) state.SkipWithError("the monitor did not hold every line");

    DteDestroyTel(tel);
    DteCloseConnection(connection);
    DteShutdown();
    DteUnsubscribeChannel(kDteChannelTelCompleted);
}

}  // namespace

BENCHMARK(BM_TestMonitorBesideNoMonitor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
