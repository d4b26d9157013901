// Commands per second through DteSubmitTel (50 in flight, logging to file on) beside raw client
// library calls per second from 50 threads, against the same in-process Service Provider. Each
// side's clock starts once its sessions are open: the engine's connection before DteSubmitTel,
// the raw threads' registrations before the first call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/command_class.h"
#include "dmi/dmilink.h"
#include "engine/dte.h"
#include "engine/dte_channels.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"
#include "engine/dte_log.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "sp_fixture_engine.h"

namespace {

constexpr DteCommandCode kGetAttribute = 0x3001;
constexpr int kThreads = 50;
constexpr std::uint16_t kCommandsPerRun = 5000;
constexpr std::uint32_t kCompletedMessage = 0x8005;

// Counts the completions posted to its channel and lets the benchmark thread sleep until enough
// have come. The count is never reset, so waiters ask for the total since the start, not for the
// next one.
class CompletionSink : public DteChannelSink {
public:
    bool post(std::uint32_t, DteChannelPayload) override
    {
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
        return true;
    }
    void send(std::uint32_t, const std::string&) override {}
    void waitFor(int count)
    {
        std::unique_lock lock(mutex_);
        // There is no time limit: a run whose completion never comes hangs the benchmark here.
        changed_.wait(lock, [&] { return count_ >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// One DmiGetAttribute of the SP component's first attribute, its value released at once.
DmiErrorStatus rawCall(DmiHandle handle)
{
    // Starts as null so that after a failed call the release is not handed an uninitialized
    // pointer.
    DmiDataUnion* value = nullptr;
    const DmiErrorStatus status = DmiGetAttribute(handle, 1, 1, 1, nullptr, &value);
    ReleaseDmiDataUnion(value, 0);
    return status;
}

// Both sides must measure calls that succeed, not a fast error path.
bool rawCallSucceeds()
{
    DmiHandle handle = 0;
    if (DmiRegister(&handle) != 0) {
        return false;
    }
    const bool ok = rawCall(handle) == 0;
    DmiUnregister(handle);
    return ok;
}

// Calls per second from kThreads threads, each on its own session. The clock starts once every
// thread's session is open (as the engine's connection is open before its clock starts) and
// stops when the last call returns, before the sessions close.
double rawRate(int total)
{
    std::atomic<int> left{total};
    std::latch registered(kThreads);
    std::latch go(1);
    std::vector<std::chrono::steady_clock::time_point> finished(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            DmiHandle handle = 0;
            DmiRegister(&handle);
            registered.count_down();
            go.wait();
            while (left.fetch_sub(1) > 0) {
                rawCall(handle);
            }
            finished[static_cast<std::size_t>(t)] = std::chrono::steady_clock::now();
            DmiUnregister(handle);
        });
    }
    registered.wait();
    const auto start = std::chrono::steady_clock::now();
    go.count_down();
    for (std::thread& t : threads) {
        t.join();
    }
    const auto end = *std::max_element(finished.begin(), finished.end());
    const double seconds = std::chrono::duration<double>(end - start).count();
    return total / seconds;
}

void BM_EngineVersusRawCalls(benchmark::State& state)
{
    // Declared first, so the Service Provider outlives everything below that talks to it.
    enginetest::LocalSp sp;
    if (!sp.running()) {
        state.SkipWithError(sp.error().c_str());
        return;
    }
    if (DteFindCommandClass(kGetAttribute) == nullptr || !rawCallSucceeds()) {
        state.SkipWithError("DmiGetAttribute is not available on both sides");
        return;
    }
    DteStartupBlock block{};
    DteStartup(&block);
    CompletionSink sink;
    // Subscribed before the first submit, so no completion can be missed.
    DteSubscribeChannel(kDteChannelTelCompleted, &sink, kCompletedMessage);
    DteConnection* connection = DteOpenConnection("", "local", "");
    const std::string logPath = sp.folder() + "/bench.log";
    DteLogOptions options;
    // Setting BENCH_NOLOG to anything, even to nothing, turns the file log off.
    options.logToFile = std::getenv("BENCH_NOLOG") ? 0 : 1;
    options.truncate = 1;
    options.fileName = logPath.c_str();
    DteSetLogOptions(&options);

    const DteHandle tel = DteCreateTel();
    DteTelCommand* records = DteInitTelCommands(nullptr, 1);
    // One record repeated 5000 times stands for the whole run. Its component, group and attribute
    // are all 1, as in rawCall, so both sides read the same value.
    records[0].repeat = kCommandsPerRun;
    records[0].command = kGetAttribute;
    records[0].connectionNumber = 1;
    records[0].componentId = 1;
    records[0].groupId = 1;
    records[0].attributeId = 1;
    DteHandleAppend(tel, DteHandleNextKey(tel), DteNewTelStep(records));

    int runs = 0;
    double engineSeconds = 0;
    double rawPerSecond = 0;
    for (auto _ : state) {
        DteSubmitRecord record;
        record.tel = tel;
        record.iterationCount = 1;
        record.maxSimultaneous = 50;
        const auto start = std::chrono::steady_clock::now();
        DteSubmitTel(&record);
        // The count is raised before the wait: run 1 waits for one completion in total, run 2 for
        // two.
        sink.waitFor(++runs);
        engineSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The raw side runs after the engine's clock is read, so its time does not enter
        // engineSeconds, though it does count in the time the benchmark itself reports.
        rawPerSecond += rawRate(kCommandsPerRun);
    }
    // The engine's figure is all commands over all seconds, for three runs 15000 / engineSeconds;
    // the raw figure is the mean of the runs' rates.
    const double enginePerSecond = runs * kCommandsPerRun / engineSeconds;
    rawPerSecond /= runs;
    state.counters["engine_cmd_per_s"] = enginePerSecond;
    state.counters["raw_cmd_per_s"] = rawPerSecond;
    state.counters["ratio"] = enginePerSecond / rawPerSecond;
    state.SetLabel("DmiGetAttribute");

    DteDestroyTel(tel);
    DteCloseConnection(connection);
    DteShutdown();
    // The sink is a local, so it must be unsubscribed before the function returns; it stays in
    // place until the engine has shut down.
    DteUnsubscribeChannel(kDteChannelTelCompleted);
}

}  // namespace

BENCHMARK(BM_EngineVersusRawCalls)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
