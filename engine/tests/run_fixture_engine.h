// A started engine with one local connection to an in-process Service Provider, a recording
// sink on channels 1, 4 and 5, and helpers that build and run TELs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dte_channels.h"
#include "engine/dte_log.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "platform/timing.h"
#include "sp_fixture_engine.h"

namespace enginetest {

inline constexpr std::uint32_t kProgressMessage = 0x8001;
inline constexpr std::uint32_t kMonitorMessage = 0x0401;
inline constexpr std::uint32_t kCompletedMessage = 0x8005;

class RecordingSink : public DteChannelSink {
public:
    bool post(std::uint32_t message, DteChannelPayload payload) override;
    void send(std::uint32_t message, const std::string& line) override;
    // Waits (at most a generous guard time) until `count` completions were posted.
    bool waitForCompletions(int count);
    int completions();
    std::vector<std::string> takeLines();
    std::int64_t lastProgress(std::uint32_t kind);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int completions_ = 0;
    std::vector<std::string> lines_;
    std::int64_t executed_ = -1;
    std::int64_t logged_ = -1;
};

struct StepSpec {
    DteCommandCode command = 0x1003;
    std::uint16_t repeat = 1;
    std::uint32_t connectionNumber = 1;
    std::uint32_t intendedError = 0;
};

class EngineRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A TEL of the given steps (its records name connections by number).
    DteHandle makeTel(const std::vector<StepSpec>& steps);
    void setLog(std::uint16_t showVolatile, std::uint16_t toFile, std::uint16_t toMonitor, const std::string& file = {});
    DteStatus submit(DteHandle tel, std::uint16_t iterations, std::uint16_t maxInFlight);
    // Submits and waits for the completion; false when it did not come.
    bool run(DteHandle tel, std::uint16_t iterations, std::uint16_t maxInFlight);

    platform::TimingOverride quick{[] {
        platform::TimingProfile t;
        t.pollMs = 1;
        t.dmiRetryMs = 1;
        t.installPollMs = 2;
        t.poolStopPollMs = 2;
        t.schedulerBusyWaitMs = 5;
        t.schedulerIdleWaitMs = 200;
        t.loggerBusyWaitMs = 5;
        t.loggerIdleWaitMs = 200;
        return t;
    }()};
    std::unique_ptr<LocalSp> sp;
    RecordingSink sink;
    DteConnection* connection = nullptr;
    std::vector<DteHandle> tels;
    std::string folder;
};

}  // namespace enginetest
