// Two processes on one segment: this test's process runs the ping-pong test against an echo
// station that a second process of the same test program runs, reaching its adapter through the
// environment as the program does.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "txrx_fixture.h"

// Tests the echo and ping-pong stations across a process boundary. The parent test starts the same
// binary again with a filter for the serving test, and the two signal each other through files in
// the shared folder: the child writes "ready" once its echo station is up, the parent runs its
// ping-pong and then writes "stop". The child's exit status carries the outcome of its own checks
// back to the parent.
extern char** environ;

namespace diag {
namespace {

using namespace std::chrono_literals;

constexpr const char* kChildVariable = "VELT_TXRX_ECHO_CHILD";

// The echo station's process: serves until the parent leaves a "stop" file in the folder.
TEST(TxRxEchoProcess, Serve)
{
    // The variable is both the switch and the folder's path; in an ordinary run it is unset and
    // the test skips.
    const char* folder = std::getenv(kChildVariable);
    if (folder == nullptr) GTEST_SKIP() << "runs only as the echo station of TwoProcessesExchangeFrames";
    platform::TimingOverride timing(test::shortTiming());
    drivers::installSimHost(nullptr);  // the machine the environment describes
    test::Station echo;
    ASSERT_TRUE(echo.adapter.OpenAdapter());
    ASSERT_GT(echo.adapter.DetectAdapter(), 0);
    ASSERT_TRUE(echo.adapter.AllocRings());
    echoModeRunning() = true;
    echo.worker = std::thread([&] { EchoWorker(echo.adapter, echo.counts, echo.view); });
    // The ready file waits for the source address on the view, so the parent sends no probes
    // before the station is up.
    ASSERT_TRUE(echo.view.waitUntil([&] { return !echo.view.text(kFieldSource).empty(); }));
    std::ofstream(std::string(folder) + "/ready") << "ready\n";
    // The limit ends this process even when the parent dies without leaving the stop file.
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(std::string(folder) + "/stop") && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(5ms);
    }
    echoModeRunning() = false;
    ASSERT_TRUE(echo.view.waitEnded());
    // The worker uses the adapter by reference, so it must have ended before the rings are freed.
    echo.worker.join();
    EXPECT_GT(echo.adapter.framesReceived.load(), 100u);
    echo.adapter.FreeRings();
    echo.adapter.CloseAdapterDriver();
    drivers::installSimHost(nullptr);
}

class TxRxProcessTest : public test::TxRxFixture {};

TEST_F(TxRxProcessTest, TwoProcessesExchangeFrames)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back(std::string(kChildVariable) + "=" + folder_.path());
    env.push_back(std::string(drivers::kSegmentDirVariable) + "=" + folder_.path());
    env.push_back("VELT_ADAPTER_SIM=ndis=none;mac=02:00:00:00:00:0E");
    // Pointers are taken only once env is complete: a later push_back could move the strings and
    // leave them dangling.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=TxRxEchoProcess.Serve";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(folder_.path() + "/ready") && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(5ms);
    }
    // Kept rather than asserted here: returning now would leave the child running and never waited
    // for.
    bool served = std::filesystem::exists(folder_.path() + "/ready");
    test::Station ping;
    if (served) {
        join(ping, "ndis=none;mac=02:00:00:00:00:0A");
        EXPECT_TRUE(startPingPong(ping));
        EXPECT_TRUE(ping.view.waitUntil([&] {
            const std::string rate = ping.view.text(kFieldRxRate);
            return ping.adapter.framesReceived > 500 && !rate.empty() && rate != "0.000Mbps";
        }));
        stop(ping, pingPongRunning());
    }
    std::ofstream(folder_.path() + "/stop") << "stop\n";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(served) << "the echo station's process never became ready";
    // A failed check in the child makes its exit status nonzero, so it fails this test too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ping.view.text(kFieldDestination), "02:00:00:00:00:0E");
    EXPECT_EQ(ping.counts.compareErrors.load(), 0u);
}

}  // namespace
}  // namespace diag
