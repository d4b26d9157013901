// The started engine with one local connection to an in-process SP, the recording sink on
// channels 1, 4 and 5, and the helpers that build, log and run TELs.
#include "run_fixture_engine.h"

#include <chrono>

#include "engine/dte.h"
#include "engine/dte_connection.h"
#include "engine/dte_handle.h"

namespace enginetest {

bool RecordingSink::post(std::uint32_t message, DteChannelPayload payload)
{
    // The one mutex covers the counts, the progress values and the lines, so messages can arrive
    // on another thread while a test reads them.
    std::lock_guard lock(mutex_);
    if (message == kCompletedMessage) {
        ++completions_;
    } else if (message == kProgressMessage) {
        if (payload.wParam == kDteProgressExecuted) {
            // Progress replaces the last value and is not added up; a kind other than these two is
            // ignored.
            executed_ = payload.lParam;
        } else if (payload.wParam == kDteProgressLogged) {
            logged_ = payload.lParam;
        }
    }
    changed_.notify_all();
    return true;
}

void RecordingSink::send(std::uint32_t, const std::string& line)
{
    std::lock_guard lock(mutex_);
    // Nobody is notified here, since the only wait in this class is for completions.
    lines_.push_back(line);
}

bool RecordingSink::waitForCompletions(int count)
{
    std::unique_lock lock(mutex_);
    // The count is the total since the sink was made, not the number of new completions, and a
    // total already reached returns at once. After 60 seconds without it the result is false.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return completions_ >= count; });
}

int RecordingSink::completions()
{
    std::lock_guard lock(mutex_);
    return completions_;
}

std::vector<std::string> RecordingSink::takeLines()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // The swap empties lines_ under the lock, so each line is handed out once.
    out.swap(lines_);
    return out;
}

std::int64_t RecordingSink::lastProgress(std::uint32_t kind)
{
    std::lock_guard lock(mutex_);
    return kind == kDteProgressExecuted ? executed_ : logged_;
}

void EngineRun::SetUp()
{
    sp = std::make_unique<LocalSp>();
    ASSERT_TRUE(sp->running()) << sp->error();
    folder = sp->folder();
    DteStartupBlock block{};
    ASSERT_EQ(DteStartup(&block), 1) << std::hex << block.words[4];
    // The sink is on its channels before the connection opens, so it misses nothing posted from
    // then on.
    DteSubscribeChannel(kDteChannelProgress, &sink, kProgressMessage);
    DteSubscribeChannel(kDteChannelTestMonitor, &sink, kMonitorMessage);
    DteSubscribeChannel(kDteChannelTelCompleted, &sink, kCompletedMessage);
    connection = DteOpenConnection("", "local", "");
    ASSERT_NE(connection, nullptr);
    setLog(0, 0, 1);
}

void EngineRun::TearDown()
{
    // A run still active is stopped and waited for before the TELs are destroyed, because it may
    // be using one of them.
    if (DteIsStarted() && DteRunActive() != 0) {
        DteStopTel(1);
        sink.waitForCompletions(sink.completions() + 1);
    }
    for (DteHandle tel : tels) {
        DteDestroyTel(tel);
    }
    DteShutdown();
    DteUnsubscribeChannel(kDteChannelProgress);
    DteUnsubscribeChannel(kDteChannelTestMonitor);
    DteUnsubscribeChannel(kDteChannelTelCompleted);
    DteLogOptions off;
    DteSetLogOptions(&off);
    sp.reset();
}

DteHandle EngineRun::makeTel(const std::vector<StepSpec>& steps)
{
    const DteHandle tel = DteCreateTel();
    for (const StepSpec& spec : steps) {
        DteTelCommand* records = DteInitTelCommands(nullptr, 1);
        records[0].repeat = spec.repeat;
        records[0].command = spec.command;
        records[0].connectionNumber = spec.connectionNumber;
        records[0].userIntendedError = spec.intendedError;
        DteTelStep* step = DteNewTelStep(records);
        // The next key is asked for at every append, so the steps keep the order of the specs.
        DteHandleAppend(tel, DteHandleNextKey(tel), step);
    }
    tels.push_back(tel);
    return tel;
}

void EngineRun::setLog(std::uint16_t showVolatile, std::uint16_t toFile, std::uint16_t toMonitor, const std::string& file)
{
    DteLogOptions o;
    o.showVolatile = showVolatile;
    o.logToFile = toFile;
    o.logToMonitor = toMonitor;
    o.truncate = 1;
    // fileName points into the caller's string, which lasts through the call below.
    o.fileName = file.empty() ? nullptr : file.c_str();
    ASSERT_EQ(DteSetLogOptions(&o), 1);
}

DteStatus EngineRun::submit(DteHandle tel, std::uint16_t iterations, std::uint16_t maxInFlight)
{
    DteSubmitRecord record;
    record.tel = tel;
    record.iterationCount = iterations;
    record.maxSimultaneous = maxInFlight;
    return DteSubmitTel(&record);
}

bool EngineRun::run(DteHandle tel, std::uint16_t iterations, std::uint16_t maxInFlight)
{
    // The count is taken before the submit. Read afterwards, it could already include a quick run,
    // and the wait would be for one completion too many. With 2 before, the wait is for 3; a
    // refused submit and a timeout both give false.
    const int before = sink.completions();
    if (submit(tel, iterations, maxInFlight) != kDteSuccess) {
        return false;
    }
    return sink.waitForCompletions(before + 1);
}

}  // namespace enginetest
