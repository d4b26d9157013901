// Two processes on one segment: this test's process runs the ping-pong test against an echo
// station that a helper program runs in a second process, reaching its adapter through the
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

class TxRxProcessTest : public test::TxRxFixture {};

TEST_F(TxRxProcessTest, TwoProcessesExchangeFrames)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with(std::string(drivers::kSegmentDirVariable) + "=") || entry.starts_with("VELT_ADAPTER_SIM=")) {
            continue;  // the child's own follow
        }
        env.push_back(entry);
    }
    env.push_back(std::string(drivers::kSegmentDirVariable) + "=" + folder_.path());
    env.push_back("VELT_ADAPTER_SIM=ndis=none;mac=02:00:00:00:00:0E");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TXRX_ECHO_STATION_PROGRAM;
    std::string folder = folder_.path();
    char* argv[] = {program.data(), folder.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(folder_.path() + "/ready") && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(5ms);
    }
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
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ping.view.text(kFieldDestination), "02:00:00:00:00:0E");
    EXPECT_LE(ping.counts.compareErrors.load(), sniffer_.lateProbeAnswers());
}

}  // namespace
}  // namespace diag
