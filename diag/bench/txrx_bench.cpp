// Throughput of the transmit-and-receive test over the simulated segment, two figures from one
// run of each benchmark:
//  - PingPongPaced: the ping-pong rate on a 100 Mbit/s full-duplex link as a share of the link
//    rate (counter link_share; a good adapter reaches 0.9);
//  - PingPongUnpaced and RawSegment: with pacing off, the frames per second of the ping-pong
//    test beside the raw frame rate of the segment itself (two stations sending and echoing
//    without the chip model, four frames in flight as the test keeps them).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "diag/adapter.h"
#include "diag/txrx_test.h"
#include "drivers/segment_wire.h"
#include "drivers/sim_host.h"
#include "platform/timing.h"

namespace {

using namespace std::chrono_literals;

class QuietView final : public diag::TxRxView {
public:
    void setFieldText(int, const std::string&) override {}
    void startTimer(std::uint32_t) override {}
    void stopTimer() override {}
    void showNoEchoBox() override {}
    void workerEnded() override {}
};

std::string makeFolder()
{
    char pattern[] = "/tmp/vseg-bench-XXXXXX";
    return ::mkdtemp(pattern) != nullptr ? pattern : "";
}

std::shared_ptr<drivers::SimHost> join(diag::CAdapter& adapter, const std::string& folder, const std::string& text)
{
    drivers::SimSettings settings;
    std::string error;
    drivers::applySimSettings(text, settings, error);
    auto host = drivers::SimHost::create(settings, drivers::SegmentWire::open(folder, {}, error));
    drivers::installSimHost(host);
    adapter.OpenAdapter();
    adapter.DetectAdapter();
    adapter.AllocRings();
    return host;
}

// Runs ping-pong against an echo station for the time given; frames and bytes received.
void pingPong(benchmark::State& state, const char* pacing)
{
    platform::TimingProfile t;
    t.stopSettleMs = t.resetMs = t.transceiverResetMs = t.linkSetupMs = t.startSettleMs = t.setupFrameMs = 0;
    platform::TimingOverride timing(t);
    const std::string folder = makeFolder();
    for (auto _ : state) {
        diag::CAdapter echo;
        diag::CAdapter ping;
        auto echoHost = join(echo, folder, std::string("ndis=none;mac=02:00:00:00:00:0E;") + pacing);
        auto pingHost = join(ping, folder, std::string("ndis=none;mac=02:00:00:00:00:0A;") + pacing);
        diag::TxRxCounts echoCounts, pingCounts;
        QuietView echoView, pingView;
        diag::echoModeRunning() = true;
        std::thread echoWorker([&] { diag::EchoWorker(echo, echoCounts, echoView); });
        std::this_thread::sleep_for(50ms);
        diag::pingPongRunning() = true;
        ping.InitAdapter();
        ping.WaitForLink();
        std::thread pingWorker([&] { diag::PingPongWorker(ping, pingCounts, pingView); });
        // The dialog's timer: its ticks let a lost frame's slot go after the receive time-out.
        std::atomic<bool> ticking{true};
        std::thread timer([&] {
            while (ticking) {
                std::this_thread::sleep_for(std::chrono::milliseconds(t.pingPongTimerMs));
                ++pingCounts.ticks;
            }
        });
        // Measured after the probes, over two seconds of streaming.
        const auto found = std::chrono::steady_clock::now() + 10s;
        while (ping.framesReceived < 100 && diag::pingPongRunning() && std::chrono::steady_clock::now() < found) {
            std::this_thread::sleep_for(1ms);
        }
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t bytes0 = pingCounts.bytesTransmitted;
        const std::uint32_t frames0 = ping.framesReceived;
        std::this_thread::sleep_for(2s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double bits = static_cast<double>(pingCounts.bytesTransmitted - bytes0) * 8;
        const double frames = ping.framesReceived - frames0;
        diag::pingPongRunning() = false;
        pingWorker.join();
        ticking = false;
        timer.join();
        state.counters["found_echo"] = frames0 >= 100 ? 1 : 0;
        diag::echoModeRunning() = false;
        echoWorker.join();
        state.counters["link_share"] = bits / seconds / 100e6;
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["compare_errors"] = static_cast<double>(pingCounts.compareErrors.load());
        state.counters["rx_timeouts"] = static_cast<double>(pingCounts.rxTimeouts.load());
    }
    drivers::installSimHost(nullptr);
    std::filesystem::remove_all(folder);
}

void PingPongPaced(benchmark::State& state) { pingPong(state, "pacing=on;link=100full"); }
void PingPongUnpaced(benchmark::State& state) { pingPong(state, "pacing=off"); }

// Two stations without chips: one keeps four frames in flight, the other sends each frame
// back; each sends from its own thread, as the chips' programs do.
class RawStation final : public drivers::FrameSink {
public:
    RawStation(drivers::Wire& wire, int initialFrames) : wire_(wire), initial_(initialFrames) {}
    void deliverFrame(std::span<const std::uint8_t>) override
    {
        ++received;
        std::lock_guard lock(mutex_);
        ++credits_;
        cv_.notify_one();
    }
    void pump(std::atomic<bool>& running, const std::vector<std::uint8_t>& frame)
    {
        for (int i = 0; i < initial_; ++i) wire_.send(*this, frame);
        while (running) {
            {
                std::unique_lock lock(mutex_);
                if (!cv_.wait_for(lock, 100ms, [&] { return credits_ > 0; })) continue;
                --credits_;
            }
            wire_.send(*this, frame);
        }
    }
    std::atomic<std::uint64_t> received{0};

private:
    drivers::Wire& wire_;
    const int initial_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int credits_ = 0;
};

void RawSegment(benchmark::State& state)
{
    const std::string folder = makeFolder();
    for (auto _ : state) {
        std::string error;
        auto wireA = drivers::SegmentWire::open(folder, {}, error);
        auto wireB = drivers::SegmentWire::open(folder, {}, error);
        RawStation pinger(*wireA, 4);
        RawStation echoer(*wireB, 0);
        wireA->attach(pinger);
        wireB->attach(echoer);
        std::vector<std::uint8_t> frame(791, 0x55);  // the test's mean frame with its CRC
        std::atomic<bool> running{true};
        std::thread pump([&] { pinger.pump(running, frame); });
        std::thread echo([&] { echoer.pump(running, frame); });
        std::this_thread::sleep_for(100ms);
        const std::uint64_t before = pinger.received;
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(2s);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["frames_per_s"] = static_cast<double>(pinger.received - before) / seconds;
        running = false;
        pump.join();
        echo.join();
        wireA->detach(pinger);
        wireB->detach(echoer);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(PingPongPaced)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(PingPongUnpaced)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(RawSegment)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
