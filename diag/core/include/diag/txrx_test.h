// The transmit-and-receive test: echo mode sends every frame it receives back to its sender;
// the ping-pong test finds the echo station with broadcast probes, streams test frames of
// growing length to it (at most four in flight), compares what comes back and counts. The
// workers run on their own threads and reach the dialog only through a TxRxView; the dialog's
// timer turns the counts into texts with txRxTimerTick.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace diag {

class CAdapter;

// Control ids of the "Transmit And Receive" dialog.
inline constexpr int kButtonPingPong = 1059;
inline constexpr int kButtonEcho = 1060;
inline constexpr int kButtonTxRxExit = 1018;
inline constexpr int kFieldTxPackets = 1046;
inline constexpr int kFieldTxUnderflow = 1047;
inline constexpr int kFieldNoCarrier = 1048;
inline constexpr int kFieldTxErrorSummary = 1049;
inline constexpr int kFieldTxTimeout = 1050;
inline constexpr int kFieldCollisions = 1051;
inline constexpr int kFieldRxPackets = 1053;
inline constexpr int kFieldRxOverflow = 1054;
inline constexpr int kFieldCrcError = 1055;
inline constexpr int kFieldRxErrorSummary = 1056;
inline constexpr int kFieldRxTimeout = 1057;
inline constexpr int kFieldCompareError = 1058;
inline constexpr int kFieldSource = 1061;
inline constexpr int kFieldDestination = 1062;
inline constexpr int kProgressRate = 1090;
inline constexpr int kFieldTxRate = 1092;
inline constexpr int kFieldRxRate = 1093;
inline constexpr int kTxRxTimerId = 0x7000;

// The twelve count fields in the order the timer fills them.
inline constexpr std::array<int, 12> kTxRxCountFields = {
    kFieldTxPackets,      kFieldRxPackets,      kFieldTxUnderflow, kFieldRxOverflow,
    kFieldNoCarrier,      kFieldCrcError,       kFieldTxErrorSummary, kFieldRxErrorSummary,
    kFieldTxTimeout,      kFieldRxTimeout,      kFieldCompareError, kFieldCollisions};

inline constexpr int kProbeCount = 10;
inline constexpr std::uint32_t kProbeLength = 100;
inline constexpr std::uint32_t kFirstFrameLength = 60;
inline constexpr std::uint32_t kLastFrameLength = 1514;
inline constexpr std::uint32_t kRxTimeoutTicks = 5;  // more ticks than this without a frame
inline constexpr std::uint8_t kMarkerLow = 0x83;     // the test frames' marker 0x3883
inline constexpr std::uint8_t kMarkerHigh = 0x38;
inline constexpr int kProgressRange100 = 1000;
inline constexpr int kProgressRange10 = 100;

// The program's one flag of each mode.
std::atomic<bool>& echoModeRunning();
std::atomic<bool>& pingPongRunning();

// Counts the dialog keeps beside the chip counters of CAdapter. The workers add; the timer
// reads and clears the byte counts.
struct TxRxCounts {
    std::atomic<std::uint32_t> txTimeouts{0};  // shown, never counted
    std::atomic<std::uint32_t> rxTimeouts{0};
    std::atomic<std::uint32_t> compareErrors{0};
    std::atomic<std::uint64_t> bytesTransmitted{0};
    std::atomic<std::uint64_t> bytesReceived{0};
    std::atomic<std::uint64_t> lastRateUpdateMs{0};
    std::atomic<std::uint32_t> ticks{0};
    std::atomic<std::uint32_t> frameLength{0};

    void clear();
};

// Where a worker shows what it does; called on the worker's thread, so an implementation hands
// everything over to the dialog's thread.
class TxRxView {
public:
    virtual ~TxRxView() = default;
    virtual void setFieldText(int id, const std::string& text) = 0;  // fields and buttons
    virtual void startTimer(std::uint32_t intervalMs) = 0;
    virtual void stopTimer() = 0;
    virtual void showNoEchoBox() = 0;
    virtual void workerEnded() = 0;  // the worker's flag is clear; its thread ends now
};

// Milliseconds of the process clock (steady).
std::uint64_t processClockMs();

// "00:40:05:51:20:01".
std::string formatStationAddress(const std::array<std::uint8_t, 6>& address);
// "80.000Mbps" for 80000 kbit/s.
std::string formatRate(std::uint32_t kbps);
// Kbit/s of a byte count over a time.
std::uint32_t rateKbps(std::uint64_t bytes, std::uint64_t elapsedMs);

// What one tick of the dialog's timer shows.
struct TxRxTick {
    std::vector<std::pair<int, std::string>> texts;
    bool progressChanged = false;
    int progress = 0;  // within 0 to the progress maximum
};

// The timer handler: counts the tick; once more than the rate interval passed since the last
// update, computes both rates and clears the byte counts; then the twelve count fields.
TxRxTick txRxTimerTick(TxRxCounts& counts, const CAdapter& adapter, std::uint64_t nowMs,
                       int progressMaximum);

// Runs echo mode until its flag is cleared (the chip is initialised first).
void EchoWorker(CAdapter& adapter, TxRxCounts& counts, TxRxView& view);

// Runs the ping-pong test on an initialised chip with link until its flag is cleared, or ends
// with the "No echo" box when no echo station answers the probes.
void PingPongWorker(CAdapter& adapter, TxRxCounts& counts, TxRxView& view);

}  // namespace diag
