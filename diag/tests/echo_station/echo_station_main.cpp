// The echo station of the two-process transmit-and-receive test, as a process of its own. It
// reaches its adapter through the environment as the program does, runs echo mode with the
// tests' short waits, leaves a "ready" file in the folder it is given once echo mode shows its
// address, and serves until a "stop" file appears there (a minute at most). Exit status 0 when
// it echoed more than 100 frames, 1 when the adapter could not be had or echo mode did not
// start, 3 when fewer frames came.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "diag/adapter.h"
#include "diag/txrx_test.h"
#include "drivers/sim_host.h"
#include "short_timing.h"

namespace {

using namespace std::chrono_literals;

// What echo mode shows: only whether its address is shown and whether it ended matter here.
class EchoStationView final : public diag::TxRxView {
public:
    void setFieldText(int id, const std::string& text) override
    {
        if (id == diag::kFieldSource && !text.empty()) sourceShown = true;
    }
    void startTimer(std::uint32_t /*intervalMs*/) override {}
    void stopTimer() override {}
    void showNoEchoBox() override {}
    void workerEnded() override {}

    std::atomic<bool> sourceShown{false};
};

bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    platform::TimingOverride timing(diag::test::shortTiming());
    drivers::installSimHost(nullptr);  // the machine the environment describes
    diag::CAdapter adapter;
    if (!adapter.OpenAdapter() || adapter.DetectAdapter() <= 0 || !adapter.AllocRings()) {
        std::fprintf(stderr, "echo station: the adapter cannot be had\n");
        return 1;
    }
    EchoStationView view;
    diag::TxRxCounts counts;
    diag::echoModeRunning() = true;
    std::thread worker([&] { diag::EchoWorker(adapter, counts, view); });
    const bool started = waitFor([&] { return view.sourceShown.load(); }, 20s);
    if (started) std::ofstream(folder + "/ready") << "ready\n";
    if (started) waitFor([&] { return std::filesystem::exists(folder + "/stop"); }, 60s);
    diag::echoModeRunning() = false;
    worker.join();
    const std::uint32_t echoed = adapter.framesReceived.load();
    adapter.FreeRings();
    adapter.CloseAdapterDriver();
    drivers::installSimHost(nullptr);
    if (!started) {
        std::fprintf(stderr, "echo station: echo mode did not start\n");
        return 1;
    }
    if (echoed <= 100) {
        std::fprintf(stderr, "echo station: only %u frames came\n", static_cast<unsigned>(echoed));
        return 3;
    }
    return 0;
}
