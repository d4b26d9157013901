// The echo and ping-pong workers of the transmit-and-receive test.
#include "diag/txrx_test.h"

#include <algorithm>
#include <chrono>
#include <span>

#include "diag/adapter.h"
#include "platform/thread.h"
#include "platform/timing.h"

namespace diag {

namespace {

using Ring = CAdapter::Ring;

constexpr std::array<std::uint8_t, 6> kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint32_t kCompareFrom = 15;
constexpr std::uint32_t kCompareOverhead = 19;  // the CRC and the bytes before kCompareFrom

int next(int index) { return (index + 1) % kRingSize; }

// A worker's pass that found nothing to do sleeps until the chip writes to DMA memory (a frame
// stored, a descriptor given back), so a frame is taken as soon as it is in without the worker
// spinning for it. The bound (the timing profile's) lets the worker see its flag and the timer's
// ticks meanwhile.
std::chrono::microseconds idleBound()
{
    return std::chrono::milliseconds(platform::timing().workerIdleBoundMs);
}

void idlePass(CAdapter& adapter, std::uint32_t chipWritesBefore, std::chrono::microseconds bound)
{
    adapter.WaitForChipWrite(chipWritesBefore, bound);
}

// Frame length of a received descriptor, with the CRC.
std::uint32_t receivedLength(CAdapter& adapter, int index)
{
    return adapter.Des(Ring::Rx, index, kDes0) >> 16 & 0x3FFF;
}

bool carriesMarker(CAdapter& adapter, int index)
{
    std::array<std::uint8_t, 2> marker{};
    return adapter.ReadBuffer(Ring::Tx, index, 14, marker) && marker[0] == kMarkerLow &&
           marker[1] == kMarkerHigh;
}

// The echoed bytes from offset 15 on against transmit buffer 0. Only the bytes a test frame
// can hold are compared, so a short or oversized frame never reads beyond either buffer.
bool payloadDiffers(CAdapter& adapter, int rxIndex, std::uint32_t length)
{
    if (length < kCompareOverhead) return true;
    const std::uint32_t count = std::min(length - kCompareOverhead, kLastFrameLength - kCompareFrom);
    std::array<std::uint8_t, kLastFrameLength - kCompareFrom> gotBytes;
    std::array<std::uint8_t, kLastFrameLength - kCompareFrom> sentBytes;
    const auto got = std::span(gotBytes).first(count);
    const auto sent = std::span(sentBytes).first(count);
    if (!adapter.ReadBuffer(Ring::Rx, rxIndex, kCompareFrom, got) ||
        !adapter.ReadBuffer(Ring::Tx, 0, kCompareFrom, sent)) {
        return true;
    }
    return !std::equal(got.begin(), got.end(), sent.begin());
}

void reclaimOne(CAdapter& adapter)
{
    adapter.CountTxStatus();
    --adapter.framesInFlight;
    adapter.txReclaim = next(adapter.txReclaim);
}

// Broadcast probes until a frame comes back; false when none did (or the test was stopped).
bool findEchoStation(CAdapter& adapter, TxRxView& view, std::array<std::uint8_t, 6>& echo)
{
    for (int probe = 0; probe < kProbeCount && pingPongRunning(); ++probe) {
        const int tx = adapter.txCursor;
        adapter.SetDes(Ring::Tx, tx, kDes1, kTxControl + kProbeLength);
        adapter.WriteBuffer(Ring::Tx, tx, 0, kBroadcast);
        adapter.GiveToChip(Ring::Tx, tx);
        adapter.WriteCsr(1, 1);
        platform::pause(platform::timing().probeWaitMs);
        if (adapter.OwnedByChip(Ring::Tx, tx)) continue;
        adapter.txCursor = next(tx);
        if (adapter.OwnedByChip(Ring::Rx, adapter.rxCursor)) continue;
        adapter.ReadBuffer(Ring::Rx, adapter.rxCursor, 6, echo);
        view.setFieldText(kFieldDestination, formatStationAddress(echo));
        view.setFieldText(kFieldSource, formatStationAddress(adapter.stationAddress()));
        adapter.rxCursor = next(adapter.rxCursor);
        return true;
    }
    return false;
}

// Queues frames while a slot and a descriptor are free; true when one was queued.
bool queueFrames(CAdapter& adapter, TxRxCounts& counts, std::uint32_t& length)
{
    bool queued = false;
    const std::array<std::uint8_t, 2> marker = {kMarkerLow, kMarkerHigh};
    while (adapter.framesInFlight < kRingSize && !adapter.OwnedByChip(Ring::Tx, adapter.txCursor)) {
        const int tx = adapter.txCursor;
        adapter.WriteBuffer(Ring::Tx, tx, 14, marker);
        counts.bytesTransmitted += length;
        adapter.SetDes(Ring::Tx, tx, kDes1, kTxControl + length);
        length = length >= kLastFrameLength ? kFirstFrameLength : length + 1;
        counts.frameLength = length;
        adapter.GiveToChip(Ring::Tx, tx);
        ++adapter.framesTransmitted;
        adapter.txCursor = next(tx);
        ++adapter.framesInFlight;
        queued = true;
    }
    if (queued) adapter.WriteCsr(1, 1);
    return queued;
}

// Takes one echoed frame when one is back; true when it did.
bool takeReply(CAdapter& adapter, TxRxCounts& counts)
{
    if (adapter.framesInFlight <= 0 || adapter.OwnedByChip(Ring::Rx, adapter.rxCursor)) return false;
    const int rx = adapter.rxCursor;
    adapter.CountRxStatus();
    counts.ticks = 0;
    ++adapter.framesReceived;
    const std::uint32_t length = receivedLength(adapter, rx);
    counts.bytesReceived += length >= 4 ? length - 4 : 0;
    if (carriesMarker(adapter, adapter.txCursor) && payloadDiffers(adapter, rx, length)) {
        ++counts.compareErrors;
    }
    adapter.GiveToChip(Ring::Rx, rx);
    adapter.rxCursor = next(rx);
    if (!adapter.OwnedByChip(Ring::Tx, adapter.txReclaim)) reclaimOne(adapter);
    return true;
}

}  // namespace

std::atomic<bool>& echoModeRunning()
{
    static std::atomic<bool> running{false};
    return running;
}

std::atomic<bool>& pingPongRunning()
{
    static std::atomic<bool> running{false};
    return running;
}

void TxRxCounts::clear()
{
    txTimeouts = 0;
    rxTimeouts = 0;
    compareErrors = 0;
    bytesTransmitted = 0;
    bytesReceived = 0;
    lastRateUpdateMs = processClockMs();
    ticks = 0;
    frameLength = 0;
}

void EchoWorker(CAdapter& adapter, TxRxCounts& /*counts*/, TxRxView& view)
{
    adapter.InitAdapter();
    adapter.ResetEchoRings();
    view.setFieldText(kFieldSource, formatStationAddress(adapter.stationAddress()));
    view.setFieldText(kFieldDestination, "--:--:--:--:--:--");
    view.startTimer(platform::timing().echoTimerMs);
    const std::chrono::microseconds bound = idleBound();
    std::uint32_t lastSeen = 0;
    while (echoModeRunning()) {
        const std::uint32_t chipWrites = adapter.ChipWrites();
        adapter.EchoService();
        // No pause while frames come: a frame goes back as soon as it is in.
        const std::uint32_t seen = adapter.framesReceived + adapter.framesTransmitted;
        if (seen == lastSeen) idlePass(adapter, chipWrites, bound);
        lastSeen = seen;
    }
    view.setFieldText(kButtonEcho, "Echo Mode");
    view.stopTimer();
    echoModeRunning() = false;
    view.workerEnded();
}

void PingPongWorker(CAdapter& adapter, TxRxCounts& counts, TxRxView& view)
{
    for (int i = 0; i < kRingSize; ++i) adapter.GiveToChip(Ring::Rx, i);
    adapter.FillTxBuffers();

    std::array<std::uint8_t, 6> echo{};
    if (!findEchoStation(adapter, view, echo)) {
        if (pingPongRunning()) view.showNoEchoBox();
        view.setFieldText(kButtonPingPong, "Begin Ping Pong Test");
        pingPongRunning() = false;
        view.workerEnded();
        return;
    }

    for (int i = 0; i < kRingSize; ++i) {
        adapter.WriteBuffer(Ring::Tx, i, 0, echo);
        adapter.GiveToChip(Ring::Rx, i);
    }
    adapter.txReclaim = adapter.txCursor;
    adapter.rxReclaim = adapter.rxCursor;
    adapter.framesInFlight = 0;
    std::uint32_t length = kFirstFrameLength;
    counts.frameLength = length;
    view.startTimer(platform::timing().pingPongTimerMs);
    counts.lastRateUpdateMs = processClockMs();
    counts.ticks = 0;
    const std::chrono::microseconds bound = idleBound();

    while (pingPongRunning()) {
        const std::uint32_t chipWrites = adapter.ChipWrites();
        bool busy = false;
        if (counts.ticks > kRxTimeoutTicks) {
            ++counts.rxTimeouts;
            // A slot is freed only for a frame that is in flight and whose descriptor is back.
            if (adapter.framesInFlight > 0 && !adapter.OwnedByChip(Ring::Tx, adapter.txReclaim)) {
                reclaimOne(adapter);
            }
            counts.ticks = 0;
        }
        busy |= queueFrames(adapter, counts, length);
        busy |= takeReply(adapter, counts);
        if (!busy) idlePass(adapter, chipWrites, bound);
    }
    view.stopTimer();
    view.setFieldText(kButtonPingPong, "Begin Ping Pong Test");
    pingPongRunning() = false;
    view.workerEnded();
}

}  // namespace diag
