// What the tests of the indications need: a sink that keeps every Event Monitor line and browser
// update in memory, the SP's control requests that inject events and notices, and the subscription
// rows a Service Provider holds on component 1.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_channels.h"
#include "platform/timing.h"

struct DteConnection;

namespace enginetest {

using Lines = std::vector<std::string>;

// The timing profile of these tests: every pause of the engine 1 ms, the close's wait for the
// callbacks as given.
platform::TimingProfile quickIndicationTiming(
    std::uint32_t closeWaitMs = platform::defaultTiming().indicationCloseWaitMs);
// Polls every millisecond until done holds; false after 30 s.
bool eventually(const std::function<bool()>& done);
// Waits until no browse scan of the connection runs (its state rests at "done").
bool scanSettled(const DteConnection* connection);
// A file data list of one MIF text (the file's bytes, without a NUL); freed with
// DteFreeFileDataList.
DmiFileDataList* mifFiles(const std::string& text);

// Subscribes channels 3 and 2 while it lives.
class EventMonitorSink : public DteChannelSink {
public:
    EventMonitorSink();
    ~EventMonitorSink() override;
    EventMonitorSink(const EventMonitorSink&) = delete;
    EventMonitorSink& operator=(const EventMonitorSink&) = delete;

    bool post(std::uint32_t message, DteChannelPayload payload) override;
    void send(std::uint32_t, const std::string&) override {}

    Lines lines();
    std::vector<DteBrowserUpdate> updates();
    // The lines in accounts: each starts at a banner's line of 70 '*'.
    std::vector<Lines> accounts();
    void clear();
    // Wait (at most 30 s) until that many accounts, or updates, arrived; false on time-out.
    bool waitForAccounts(std::size_t count);
    bool waitForUpdates(std::size_t count);

    // While held, a browser update waits in post until release(); waitUntilHeld() returns when
    // one waits (false after 30 s).
    void holdUpdates();
    bool waitUntilHeld();
    void release();

private:
    bool waitUntil(const std::function<bool()>& done);

    std::mutex mutex_;
    std::condition_variable changed_;
    Lines lines_;
    std::vector<DteBrowserUpdate> updates_;
    bool holding_ = false;
    bool held_ = false;
};

// A local client of the SP's socket for its control requests (it is the SP's own user).
class SpControl {
public:
    explicit SpControl(const std::string& socketPath);
    ~SpControl();
    SpControl(const SpControl&) = delete;
    SpControl& operator=(const SpControl&) = delete;

    bool connected() const { return fd_ >= 0; }
    // The SP's status, or 0xFFFFFFFF when it did not answer.
    DmiErrorStatus injectEvent(DmiId component, std::uint32_t severity, const DmiString* language,
                               const DmiMultiRowData* rows);
    DmiErrorStatus injectNotice(bool expired, const DmiRowData& subscription);
    // Injects `count` events of component 1 with the rows rowsOf(i) gives for the i-th, keeping
    // up to `window` requests unanswered at once; false when one was refused or not answered.
    bool injectEvents(std::size_t count, std::size_t window,
                      const std::function<const DmiMultiRowData*(std::size_t)>& rowsOf);

private:
    DmiErrorStatus request(std::uint32_t command, const std::function<void(void*)>& args);
    int fd_ = -1;
};

// One row of component 1's subscription or filter group as the SP holds it: the texts of the
// attributes 1 to 3 and 6 (without their NUL), the numbers of 4, 5 and 7, the dates of 5 and 6.
struct SubscriptionRow {
    std::string rpc;
    std::string transport;
    std::string address;
    std::uint32_t id = 0;
    std::uint32_t number5 = 0;
    std::string text6;
    std::uint32_t number7 = 0;
    std::string date5;
    std::string date6;
};

// Returns once the started engine's callbacks have handled every indication the SP at the socket
// sent before: an event injected now comes after them (one delivery thread, in order), and its
// account is waited for on the Event Monitor's channel, which this takes meanwhile (for tests that
// do not subscribe that channel themselves). False after 30 s.
bool awaitIndications(const std::string& socketPath);

class LocalSp;
// The rows of the group of component 1 with that class string, in the SP's database.
std::vector<SubscriptionRow> subscriptionRows(LocalSp& sp, const char* className);

// This process's subscriber address, as the client library gives it.
std::string subscriberAddress();

// While it lives, the ids of the connections whose browse scan moves (the scan observer).
class ScanRecorder {
public:
    ScanRecorder();
    ~ScanRecorder();
    ScanRecorder(const ScanRecorder&) = delete;
    ScanRecorder& operator=(const ScanRecorder&) = delete;

    // The ids seen since the last take.
    std::set<std::uint32_t> take();
};

}  // namespace enginetest
