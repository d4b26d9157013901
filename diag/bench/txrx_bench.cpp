// Throughput and cost of the transmit-and-receive test over the simulated segment, with the
// baselines it is measured against, all in one run:
//  - PingPongPaced: the ping-pong rate on a 100 Mbit/s full-duplex link as a share of the link
//    rate (counter link_share; goal 0.9), and the process's CPU time per echoed frame;
//  - PingPongUnpaced: with pacing off, echoed frames per second and CPU time per frame;
//  - RawSegment: the segment without the chip model, its stations moving frames as a well-made
//    station would: each answers from the segment's delivery callback, four frames in flight;
//  - RawDatagramEcho: two threads echoing the same datagrams over a socket pair with blocking
//    receives, four in flight, as fast as they go: the least CPU time a round trip costs here;
//  - RawDatagramEchoPaced: the same echo with both sides sending at the link's pace, as the
//    paced test does: the CPU time the paced test's frames cost without the chip and program,
//    and the share of the link such an exchange reaches here.
// The frames are the test's own lengths (60 to 1514 bytes and the CRC, in turn). At the end the
// run prints the ratios with their goals.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "diag/adapter.h"
#include "diag/txrx_test.h"
#include "drivers/segment_wire.h"
#include "drivers/sim_host.h"
#include "platform/timing.h"

namespace {

using namespace std::chrono_literals;

// The figures of this run, by benchmark, for the ratios printed at the end.
std::map<std::string, double>& figures()
{
    static std::map<std::string, double> f;
    return f;
}

// CPU time of the whole process (every thread), in seconds.
double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A measuring window: wall and CPU time from its start.
struct Window {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double cpuStart = processCpuSeconds();
    double seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
    double cpuSeconds() const { return processCpuSeconds() - cpuStart; }
};

// Frames counted over two seconds of a running exchange (after a tenth of a second to settle),
// with the process's CPU time meanwhile.
// With a count of the bytes sent, also the share of a 100 Mbit/s link they took.
struct Measured {
    double framesPerSecond = 0;
    double cpuUsPerFrame = 0;
    double linkShare = 0;
};

Measured measureExchange(const std::atomic<std::uint64_t>& frames, const std::atomic<std::uint64_t>* bytes = nullptr)
{
    std::this_thread::sleep_for(100ms);
    const std::uint64_t before = frames;
    const std::uint64_t bytesBefore = bytes != nullptr ? bytes->load() : 0;
    const Window window;
    std::this_thread::sleep_for(2s);
    const double seconds = window.seconds();
    const double cpu = window.cpuSeconds();
    const double counted = static_cast<double>(frames - before);
    const double bits = bytes != nullptr ? static_cast<double>(bytes->load() - bytesBefore) * 8 : 0;
    return {counted / seconds, counted > 0 ? cpu / counted * 1e6 : 0, bits / seconds / 100e6};
}

void report(benchmark::State& state, const std::string& name, const Measured& m)
{
    state.counters["frames_per_s"] = m.framesPerSecond;
    state.counters["cpu_us_per_frame"] = m.cpuUsPerFrame;
    figures()[name + ".frames_per_s"] = m.framesPerSecond;
    figures()[name + ".cpu_us_per_frame"] = m.cpuUsPerFrame;
}

// A datagram socket pair of two raw stations, closed when it ends.
struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair() { ::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, fd); }
    ~SocketPair()
    {
        for (int f : fd) {
            if (f >= 0) ::close(f);
        }
    }
    bool valid() const { return fd[0] >= 0; }
};

// The test's frame lengths with the CRC, in the order the ping-pong test sends them.
std::size_t frameLengthAfter(std::size_t length) { return length >= 1518 ? 64 : length + 1; }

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
void pingPong(benchmark::State& state, const char* pacing, const std::string& name)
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
        const std::uint64_t bytes0 = pingCounts.bytesTransmitted;
        const std::uint32_t frames0 = ping.framesReceived;
        const Window window;
        std::this_thread::sleep_for(2s);
        const double seconds = window.seconds();
        const double cpu = window.cpuSeconds();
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
        figures()[name + ".link_share"] = bits / seconds / 100e6;
        report(state, name, {frames / seconds, frames > 0 ? cpu / frames * 1e6 : 0});
        state.counters["compare_errors"] = static_cast<double>(pingCounts.compareErrors.load());
        state.counters["rx_timeouts"] = static_cast<double>(pingCounts.rxTimeouts.load());
    }
    drivers::installSimHost(nullptr);
    std::filesystem::remove_all(folder);
}

void PingPongPaced(benchmark::State& state) { pingPong(state, "pacing=on;link=100full", "PingPongPaced"); }
void PingPongUnpaced(benchmark::State& state) { pingPong(state, "pacing=off", "PingPongUnpaced"); }

// A station without a chip: it answers each frame from the segment's delivery callback, on the
// thread that received it, with the next frame (the pinger) or the same frame (the echoer).
class RawStation final : public drivers::FrameSink {
public:
    RawStation(drivers::Wire& wire, bool echoes) : wire_(wire), echoes_(echoes) {}
    void deliverFrame(std::span<const std::uint8_t> frame) override
    {
        ++received;
        if (!running) return;
        if (echoes_) {
            wire_.send(*this, frame);
            return;
        }
        length_ = frameLengthAfter(length_);
        wire_.send(*this, std::span(frame_).first(length_));
    }
    // The pinger's first frames: four in flight, as the test keeps them.
    void startFlight()
    {
        for (int i = 0; i < 4; ++i) {
            length_ = frameLengthAfter(length_);
            wire_.send(*this, std::span(frame_).first(length_));
        }
    }
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> running{true};

private:
    drivers::Wire& wire_;
    const bool echoes_;
    std::vector<std::uint8_t> frame_ = std::vector<std::uint8_t>(1518, 0x55);
    std::size_t length_ = 63;
};

void RawSegment(benchmark::State& state)
{
    const std::string folder = makeFolder();
    for (auto _ : state) {
        std::string error;
        auto wireA = drivers::SegmentWire::open(folder, {}, error);
        auto wireB = drivers::SegmentWire::open(folder, {}, error);
        RawStation pinger(*wireA, false);
        RawStation echoer(*wireB, true);
        wireA->attach(pinger);
        wireB->attach(echoer);
        pinger.startFlight();
        const Measured m = measureExchange(pinger.received);
        pinger.running = false;
        echoer.running = false;
        wireA->detach(pinger);
        wireB->detach(echoer);
        report(state, "RawSegment", m);
    }
    std::filesystem::remove_all(folder);
}

// Two threads and a datagram socket pair, each thread blocking in its receive: one keeps four
// frames in flight, the other sends each back. The datagrams carry the segment's header too.
void RawDatagramEcho(benchmark::State& state)
{
    for (auto _ : state) {
        const SocketPair pair;
        if (!pair.valid()) {
            state.SkipWithError("no socket pair");
            return;
        }
        const timeval wake{0, 100000};  // lets the threads see the end of the run
        for (int fd : pair.fd) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof wake);
        std::atomic<bool> running{true};
        std::atomic<std::uint64_t> echoed{0};
        std::thread echo([&] {
            std::vector<std::uint8_t> buffer(drivers::kSegmentHeaderSize + 1518);
            while (running) {
                const ssize_t n = ::recv(pair.fd[1], buffer.data(), buffer.size(), 0);
                if (n > 0) ::send(pair.fd[1], buffer.data(), static_cast<std::size_t>(n), 0);
            }
        });
        std::thread ping([&] {
            std::vector<std::uint8_t> buffer(drivers::kSegmentHeaderSize + 1518, 0x55);
            std::size_t length = 63;
            for (int i = 0; i < 4; ++i) {
                length = frameLengthAfter(length);
                ::send(pair.fd[0], buffer.data(), drivers::kSegmentHeaderSize + length, 0);
            }
            while (running) {
                if (::recv(pair.fd[0], buffer.data(), buffer.size(), 0) <= 0) continue;
                ++echoed;
                length = frameLengthAfter(length);
                ::send(pair.fd[0], buffer.data(), drivers::kSegmentHeaderSize + length, 0);
            }
        });
        const Measured m = measureExchange(echoed);
        running = false;
        ping.join();
        echo.join();
        report(state, "RawDatagramEcho", m);
    }
}

// The same echo paced as the chips pace it: each side sends a frame when a 100 Mbit/s full-duplex
// link would have carried it (preamble, frame and CRC, interframe gap), sleeping in ppoll until
// then or until a datagram comes; a frame leaves as early as the chip's do (the timing
// profile's pacingEarlyUs). The pinger keeps four frames in flight; the echoer sends each frame
// back. The pinger counts the bytes it sends without their CRC, as the test counts its own.
class PacedRawStation {
public:
    PacedRawStation(int fd, bool pinger) : fd_(fd), pinger_(pinger) {}
    void run(const std::atomic<bool>& running, std::atomic<std::uint64_t>& echoed, std::atomic<std::uint64_t>& bytes)
    {
        if (pinger_) {
            for (int i = 0; i < 4; ++i) queueNext();
        }
        std::vector<std::uint8_t> buffer(drivers::kSegmentHeaderSize + 1518, 0x55);
        while (running) {
            const Clock::time_point now = Clock::now();
            while (!queue_.empty() && queue_.front().due - early_ <= now) {
                ::send(fd_, buffer.data(), drivers::kSegmentHeaderSize + queue_.front().length, 0);
                if (pinger_) bytes += queue_.front().length - 4;
                queue_.erase(queue_.begin());
            }
            const Clock::duration wait = queue_.empty() ? Clock::duration(100ms) : queue_.front().due - early_ - now;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(wait, Clock::duration::zero())).count();
            const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            pollfd fds{fd_, POLLIN, 0};
            if (::ppoll(&fds, 1, &timeout, nullptr) <= 0) continue;
            const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (n <= static_cast<ssize_t>(drivers::kSegmentHeaderSize)) continue;
            if (pinger_) {
                ++echoed;
                queueNext();
            } else {
                queue(static_cast<std::size_t>(n) - drivers::kSegmentHeaderSize);
            }
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    const std::chrono::microseconds early_{platform::timing().pacingEarlyUs};
    struct Queued {
        Clock::time_point due;
        std::size_t length;
    };
    void queueNext()
    {
        length_ = frameLengthAfter(length_);
        queue(length_);
    }
    void queue(std::size_t length)
    {
        const auto air = std::chrono::nanoseconds((length + 8 + 12) * 8 * 10);  // 10 ns a bit
        wireFree_ = std::max(Clock::now(), wireFree_) + air;
        queue_.push_back({wireFree_, length});
    }
    const int fd_;
    const bool pinger_;
    std::vector<Queued> queue_;
    Clock::time_point wireFree_{};
    std::size_t length_ = 63;
};

void RawDatagramEchoPaced(benchmark::State& state)
{
    for (auto _ : state) {
        const SocketPair pair;
        if (!pair.valid()) {
            state.SkipWithError("no socket pair");
            return;
        }
        std::atomic<bool> running{true};
        std::atomic<std::uint64_t> echoed{0};
        std::atomic<std::uint64_t> bytes{0};
        std::atomic<std::uint64_t> unused{0};
        auto station = [&](int fd, bool pinger, std::atomic<std::uint64_t>& count, std::atomic<std::uint64_t>& sent) {
            ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
            PacedRawStation(fd, pinger).run(running, count, sent);
        };
        std::thread echo(station, pair.fd[1], false, std::ref(unused), std::ref(unused));
        std::thread ping(station, pair.fd[0], true, std::ref(echoed), std::ref(bytes));
        const Measured m = measureExchange(echoed, &bytes);
        running = false;
        ping.join();
        echo.join();
        report(state, "RawDatagramEchoPaced", m);
        state.counters["link_share"] = m.linkShare;
        figures()["RawDatagramEchoPaced.link_share"] = m.linkShare;
    }
}

// The ratios of this run beside their goals.
void printRatios()
{
    std::map<std::string, double>& f = figures();
    auto ratio = [&f](const char* a, const char* b) { return f[b] > 0 ? f[a] / f[b] : 0.0; };
    std::printf("paced ping-pong, share of the link rate:                  %.3f (goal at least 0.9)\n",
                f["PingPongPaced.link_share"]);
    std::printf("paced raw echo, share of the link rate (for reference):   %.3f\n",
                f["RawDatagramEchoPaced.link_share"]);
    std::printf("paced ping-pong, CPU per frame / paced raw echo's:        %.2f (goal at most 3)\n",
                ratio("PingPongPaced.cpu_us_per_frame", "RawDatagramEchoPaced.cpu_us_per_frame"));
    std::printf("paced ping-pong, CPU per frame / unpaced raw echo's:      %.2f\n",
                ratio("PingPongPaced.cpu_us_per_frame", "RawDatagramEcho.cpu_us_per_frame"));
    std::printf("unpaced ping-pong, frames per second / raw segment's:     %.3f (goal at least 0.8)\n",
                ratio("PingPongUnpaced.frames_per_s", "RawSegment.frames_per_s"));
}

}  // namespace

BENCHMARK(PingPongPaced)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(PingPongUnpaced)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(RawSegment)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(RawDatagramEcho)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(RawDatagramEchoPaced)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
