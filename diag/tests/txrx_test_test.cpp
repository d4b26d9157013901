// The transmit-and-receive test between stations on a real segment folder: echo and ping-pong
// with the test frames seen on the segment, injected faults, no echo station; the timer's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "segment_sniffer.h"
#include "txrx_fixture.h"

namespace diag {
namespace {

using namespace std::chrono_literals;

using test::from;
using test::kEchoMac;
using test::kPingMac;
using test::payloadIsTestPattern;
using test::to;

class TxRxTest : public test::TxRxFixture {};

TEST_F(TxRxTest, PingPongLearnsTheEchoStationAndStreamsTestFramesOfGrowingLength)
{
    test::Station echo;
    join(echo, "ndis=none;mac=02:00:00:00:00:0E");
    test::Station ping;
    join(ping, "ndis=none;mac=02:00:00:00:00:0A");
    startEcho(echo);
    ASSERT_TRUE(echo.view.waitUntil([&] { return !echo.view.text(kFieldSource).empty(); }));
    ASSERT_TRUE(startPingPong(ping));

    // Beyond one full cycle of lengths, and until a measured rate is shown.
    ASSERT_TRUE(ping.view.waitUntil([&] { return ping.adapter.framesReceived > 1700; }));
    ASSERT_TRUE(ping.view.waitUntil([&] {
        const std::string rate = ping.view.text(kFieldTxRate);
        return !rate.empty() && rate != "0.000Mbps";
    }));
    stop(ping, pingPongRunning());
    stop(echo, echoModeRunning());

    EXPECT_EQ(ping.view.text(kFieldDestination), "02:00:00:00:00:0E");
    EXPECT_EQ(ping.view.text(kFieldSource), "02:00:00:00:00:0A");
    EXPECT_EQ(echo.view.text(kFieldDestination), "--:--:--:--:--:--");
    EXPECT_EQ(ping.view.text(kButtonPingPong), "Begin Ping Pong Test");
    EXPECT_EQ(echo.view.text(kButtonEcho), "Echo Mode");
    // (A busy machine may let the echo station miss a frame now and then, which shows as a
    // receive time-out; what comes back is never damaged, see below.)
    EXPECT_EQ(ping.adapter.rxErrorSummary.load(), 0u);
    EXPECT_GE(echo.adapter.framesReceived.load(), ping.adapter.framesReceived.load());
    EXPECT_NE(ping.view.text(kFieldRxRate), "");
    EXPECT_GT(ping.view.progress(), 0);

    // The frames on the segment: the ping station's probes first, then test frames whose
    // lengths cycle, each answered with the addresses swapped and the same payload. Each
    // station's frames reach the sniffer in the order it sent them; the echo station's answer
    // to a probe may reach it before the probe does (the segment orders no two senders).
    const auto frames = sniffer_.frames();
    const auto probe = std::find_if(frames.begin(), frames.end(), [](const auto& f) { return from(f, kPingMac); });
    ASSERT_NE(probe, frames.end());
    ASSERT_EQ(probe->size(), 104u);
    EXPECT_TRUE(to(*probe, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(payloadIsTestPattern(*probe, false));  // probes carry no marker

    std::vector<std::size_t> lengths;
    int replies = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        if (to(f, kEchoMac) && from(f, kPingMac)) {
            EXPECT_TRUE(payloadIsTestPattern(f, true)) << i;
            lengths.push_back(f.size() - 4);
        } else if (to(f, kPingMac) && from(f, kEchoMac)) {
            if (f.size() != 104) {
                EXPECT_TRUE(payloadIsTestPattern(f, true)) << i;
            }
            ++replies;
        }
    }
    EXPECT_LE(ping.counts.compareErrors.load(), sniffer_.lateProbeAnswers());
    ASSERT_GT(lengths.size(), 1460u);
    EXPECT_EQ(lengths.front(), 60u);
    for (std::size_t i = 1; i < lengths.size(); ++i) {
        const std::size_t want = lengths[i - 1] == 1514 ? 60 : lengths[i - 1] + 1;
        ASSERT_EQ(lengths[i], want) << i;
    }
    EXPECT_GT(replies, 1000);
}

// One fault, set on the ping station only; the flags choose which counter and field the test waits
// for and which checks follow.
struct FaultCase {
    const char* name;
    const char* pingSettings;
    bool compareErrors;
    bool rxTimeouts;
};

TEST_F(TxRxTest, InjectedFaultsShowAsFailures)
{
    const FaultCase cases[] = {
        {"corruption", "segment-corrupt=7", true, false},
        {"drops", "segment-drop=40", false, true},
    };
    for (const FaultCase& c : cases) {
        sniffer_.clear();
        test::Station echo;
        join(echo, "ndis=none;mac=02:00:00:00:00:0E");
        test::Station ping;
        join(ping, std::string("ndis=none;mac=02:00:00:00:00:0A;") + c.pingSettings);
        startEcho(echo);
        ASSERT_TRUE(startPingPong(ping));
        // Until the counts are high enough and the timer has shown the failure in its field.
        const int field = c.compareErrors ? kFieldCompareError : kFieldRxTimeout;
        ASSERT_TRUE(ping.view.waitUntil([&] {
            const std::string shown = ping.view.text(field);
            return (!c.compareErrors || ping.counts.compareErrors > 2) &&
                   (!c.rxTimeouts || ping.counts.rxTimeouts > 1) && !shown.empty() && shown != "0";
        })) << c.name;
        stop(ping, pingPongRunning());
        stop(echo, echoModeRunning());
        if (c.compareErrors) {
            EXPECT_GT(ping.adapter.rxCrcError.load(), 0u) << c.name;
            EXPECT_GT(ping.adapter.rxErrorSummary.load(), 0u) << c.name;
        } else {
            EXPECT_LE(ping.counts.compareErrors.load(), sniffer_.lateProbeAnswers()) << c.name;
            EXPECT_EQ(ping.adapter.rxCrcError.load(), 0u) << c.name;
        }
    }
}

TEST_F(TxRxTest, NoEchoStationEndsAfterTheProbes)
{
    test::Station ping;
    join(ping, "ndis=none;mac=02:00:00:00:00:0A");
    // Taken after joining, so the difference below covers only what the ping-pong test sent.
    const auto before = ping.host->framesSentToWire(0);
    ASSERT_TRUE(startPingPong(ping));
    ASSERT_TRUE(ping.view.waitEnded());
    // The worker ended by itself, so it is joined here without a stop.
    ping.worker.join();
    EXPECT_EQ(ping.view.noEchoBoxes(), 1);
    EXPECT_FALSE(pingPongRunning());
    EXPECT_EQ(ping.view.text(kButtonPingPong), "Begin Ping Pong Test");
    EXPECT_EQ(ping.host->framesSentToWire(0) - before, static_cast<std::uint64_t>(kProbeCount));
    EXPECT_EQ(ping.view.text(kFieldDestination), "");
}

TEST_F(TxRxTest, LinkDownIsFoundBeforeTheWorkerStarts)
{
    test::Station ping;
    join(ping, "ndis=none;link=down");
    EXPECT_FALSE(startPingPong(ping));
    EXPECT_FALSE(pingPongRunning());
}

TEST(TxRxTimer, RatesCountsAndTheProgressBar)
{
    EXPECT_EQ(formatRate(80000), "80.000Mbps");
    EXPECT_EQ(formatRate(1234), "1.234Mbps");
    EXPECT_EQ(formatRate(7), "0.007Mbps");
    // Bytes times 8 over milliseconds is kbit/s: 100,000,000 bits in 1250 ms give 80000. A zero
    // interval gives 0 instead of a division.
    EXPECT_EQ(rateKbps(12'500'000, 1250), 80000u);
    EXPECT_EQ(rateKbps(100, 0), 0u);
    EXPECT_EQ(formatStationAddress({0x00, 0x40, 0x05, 0x51, 0x20, 0x0A}), "00:40:05:51:20:0A");

    platform::TimingOverride timing(test::shortTiming());  // rates after more than 100 ms
    CAdapter adapter;
    adapter.framesTransmitted = 5;
    adapter.txCollisions = 3;
    TxRxCounts counts;
    counts.clear();
    counts.lastRateUpdateMs = 1000;
    counts.compareErrors = 2;
    counts.bytesTransmitted = 12'500'000 / 10;  // 80000 kbit/s over 125 ms
    counts.bytesReceived = 12'500'000 / 10;
    struct Case {
        int maximum;
        int progress;
    };
    // Each direction runs at 80000 kbit/s, 160000 together. With a maximum of 5000 the bar shows a
    // hundredth of that sum, 1600; the other two cases are held at 1000 and 100.
    for (const Case c : {Case{kProgressRange100, 1000}, Case{kProgressRange10, 100}, Case{5000, 1600}}) {
        // A tick that shows rates clears the byte counts and starts a new interval, so each case
        // sets them again.
        counts.lastRateUpdateMs = 1000;
        counts.bytesTransmitted = 1'250'000;
        counts.bytesReceived = 1'250'000;
        const std::uint32_t ticksBefore = counts.ticks;
        const TxRxTick tick = txRxTimerTick(counts, adapter, 1125, c.maximum);
        EXPECT_EQ(counts.ticks, ticksBefore + 1);
        ASSERT_TRUE(tick.progressChanged);
        EXPECT_EQ(tick.progress, c.progress) << c.maximum;  // never beyond the bar's end
        EXPECT_EQ(counts.bytesTransmitted.load(), 0u);
        ASSERT_EQ(tick.texts.size(), 14u);
        EXPECT_EQ(tick.texts[0], (std::pair<int, std::string>(kFieldTxRate, "80.000Mbps")));
        EXPECT_EQ(tick.texts[1], (std::pair<int, std::string>(kFieldRxRate, "80.000Mbps")));
        EXPECT_EQ(tick.texts[2], (std::pair<int, std::string>(kFieldTxPackets, "5")));
        EXPECT_EQ(tick.texts[12], (std::pair<int, std::string>(kFieldCompareError, "2")));
        EXPECT_EQ(tick.texts[13], (std::pair<int, std::string>(kFieldCollisions, "3")));
    }
    // Within the interval only the counts are shown.
    const TxRxTick soon = txRxTimerTick(counts, adapter, 1125 + 50, kProgressRange100);
    // The loop's last tick moved the interval's start to 1125, so 1175 is only 50 ms later: the
    // two rate texts are left out, and 12 of the 14 remain.
    EXPECT_FALSE(soon.progressChanged);
    EXPECT_EQ(soon.texts.size(), 12u);
}

}  // namespace
}  // namespace diag
