// What the transmit-and-receive dialog's timer shows: the rates and the twelve counts.
#include <chrono>
#include <cstdio>

#include "diag/adapter.h"
#include "diag/txrx_test.h"
#include "platform/timing.h"

namespace diag {

// Counts from an arbitrary start, so only differences between two readings mean anything.
std::uint64_t processClockMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::string formatStationAddress(const std::array<std::uint8_t, 6>& address)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1],
                  address[2], address[3], address[4], address[5]);
    return text;
}

// The remainder is padded to three digits: 12345 gives "12.345Mbps" and 5 gives "0.005Mbps".
std::string formatRate(std::uint32_t kbps)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03dMbps", static_cast<int>(kbps / 1000),
                  static_cast<int>(kbps % 1000));
    return text;
}

// Bits per millisecond equal kilobits per second: 1,250,000 bytes in 100 ms give 100,000. Results
// beyond 32 bits are capped.
std::uint32_t rateKbps(std::uint64_t bytes, std::uint64_t elapsedMs)
{
    if (elapsedMs == 0) return 0;
    const std::uint64_t kbps = bytes * 8 / elapsedMs;
    return kbps > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kbps);
}

TxRxTick txRxTimerTick(TxRxCounts& counts, const CAdapter& adapter, std::uint64_t nowMs,
                       int progressMaximum)
{
    TxRxTick tick;
    // PingPongWorker sets this back to 0 on each reply and counts a receive time-out when it
    // passes its limit, so the timer is what drives that time-out.
    ++counts.ticks;
    const std::uint64_t last = counts.lastRateUpdateMs;
    // The first comparison keeps the unsigned subtraction from wrapping when the last update is
    // later than nowMs.
    if (nowMs > last && nowMs - last > platform::timing().rateUpdateMs) {
        const std::uint64_t elapsed = nowMs - last;
        // Reading and clearing are one atomic step, so bytes the worker adds meanwhile count
        // towards the next interval.
        const std::uint32_t tx = rateKbps(counts.bytesTransmitted.exchange(0), elapsed);
        const std::uint32_t rx = rateKbps(counts.bytesReceived.exchange(0), elapsed);
        tick.texts.emplace_back(kFieldTxRate, formatRate(tx));
        tick.texts.emplace_back(kFieldRxRate, formatRate(rx));
        // Both directions of a full-duplex link add up to twice its rate: the bar stops at its end.
        const std::uint64_t position = (std::uint64_t{tx} + rx) / 100;
        // One step stands for 100 kbps: 100,000 each way gives 2000 before the cap. A negative
        // maximum is taken as 0, as the cast would make it huge.
        tick.progress = static_cast<int>(std::min<std::uint64_t>(position, static_cast<std::uint64_t>(std::max(progressMaximum, 0))));
        tick.progressChanged = true;
        counts.lastRateUpdateMs = nowMs;
    }
    // The order must match kTxRxCountFields, which pairs each value with its field by index.
    const std::uint32_t values[12] = {
        adapter.framesTransmitted, adapter.framesReceived, adapter.txUnderflow,
        adapter.rxOverflow,        adapter.txNoCarrier,    adapter.rxCrcError,
        adapter.txErrorSummary,    adapter.rxErrorSummary, counts.txTimeouts,
        counts.rxTimeouts,         counts.compareErrors,   adapter.txCollisions};
    for (std::size_t i = 0; i < kTxRxCountFields.size(); ++i) {
        tick.texts.emplace_back(kTxRxCountFields[i], std::to_string(values[i]));
    }
    return tick;
}

}  // namespace diag
