// Submitting, stopping and watching the one TEL run.
#include <algorithm>

#include "engine/dte_handle.h"
#include "engine/dte_run.h"
#include "engine/dte_tel.h"
#include "run/run_state.h"
#include "tel/tel_command.h"
#include "startup/startup_steps.h"
#include "pool/thread_pool.h"

namespace {
constexpr DteCommandCode kAddRow = 0x3005;
constexpr DteCommandCode kDeleteRow = 0x3006;
constexpr DteCommandCode kFirstInstallCommand = 0x4001;
constexpr DteCommandCode kLastInstallCommand = 0x4006;

// Every step must be issued at least once per iteration; their counts start afresh.
DteStatus checkAndResetSteps(DteHandle tel)
{
    std::uint32_t key = 0;
    for (void* data = DteHandleFirst(tel, &key); data != nullptr; data = DteHandleNext(tel, &key)) {
        auto* step = static_cast<DteTelStep*>(data);
        if (step->commands == nullptr || step->commands[0].repeat == 0) {
            return dte_status::kBadParameter;
        }
    }
    for (void* data = DteHandleFirst(tel, &key); data != nullptr; data = DteHandleNext(tel, &key)) {
        auto* step = static_cast<DteTelStep*>(data);
        step->issued = 0;
        step->state = 5;
    }
    return kDteSuccess;
}
}  // namespace

namespace {
std::atomic<bool>& loggerPending()
{
    static std::atomic<bool> pending{false};
    return pending;
}
std::atomic<bool>& schedulerPending()
{
    static std::atomic<bool> pending{false};
    return pending;
}
}  // namespace

void DteWakeScheduler()
{
    if (!schedulerPending().exchange(true)) {
        DteSignalSlot(kDteSchedulerSlot);
    }
}

void DteWakeLogger()
{
    if (!loggerPending().exchange(true)) {
        DteSignalSlot(kDteLoggerSlot);
    }
}

void DteLoggerPassStarts() { loggerPending().store(false); }
void DteSchedulerPassStarts() { schedulerPending().store(false); }

DteRunState& DteRunStateOf()
{
    static DteRunState state;
    return state;
}

bool DteIsDatabaseChanging(DteCommandCode code)
{
    return code == kAddRow || code == kDeleteRow || (code >= kFirstInstallCommand && code <= kLastInstallCommand);
}

void DteCountExecuted()
{
    DteCriticalSection(1);
    DteRunStateOf().executed.fetch_add(1);
    DteCriticalSection(0);
}

std::string DteDataFileDirectory()
{
    DteRunState& s = DteRunStateOf();
    std::lock_guard lock(s.directoryMutex);
    return s.dataDirectory;
}

DteStatus DteSubmitTel(const DteSubmitRecord* record)
{
    DteRunState& s = DteRunStateOf();
    DteStatus status = kDteSuccess;
    if (s.active.load() != 0) {
        status = dte_status::kScriptActive;
    } else if (record == nullptr) {
        status = dte_status::kUnknownError;
    } else if (DteGetHandleType(record->tel) != dte_handle_type::kTel) {
        status = dte_status::kNotATel;
    } else if (record->iterationCount == 0 || record->maxSimultaneous == 0) {
        status = dte_status::kBadParameter;
    } else {
        std::uint32_t firstKey = 0;
        auto* first = static_cast<DteTelStep*>(DteHandleFirst(record->tel, &firstKey));
        if (first == nullptr) {
            status = dte_status::kScriptEnd;
        } else {
            status = checkAndResetSteps(record->tel);
        }
        if (status == kDteSuccess) {
            // Records still bound to no connection take the one their number names now.
            DteBindTelSteps(record->tel);
            s.stop.store(0);
            s.inFlight.store(0);
            DteCriticalSection(1);
            s.executed.store(0);
            DteCriticalSection(0);
            s.logged.store(0);
            s.completionPending.store(0);
            s.completionPosted.store(0);
            if (record->dataFileDirectory != nullptr) {
                std::lock_guard lock(s.directoryMutex);
                s.dataDirectory = record->dataFileDirectory;
                s.hasDataDirectory = true;
            }
            const int executors = std::max(1, static_cast<int>(DteSlotCountStarted()) - kDteFirstExecutorSlot);
            DteRun& run = s.run;
            run.tel = record->tel;
            run.cursorKey = firstKey;
            run.step = first;
            run.iterationCount = record->iterationCount;
            run.currentIteration = 0;
            run.maxSimultaneous = static_cast<std::uint16_t>(std::min<int>(record->maxSimultaneous, executors));
            run.started.store(0);
            s.tel.store(record->tel);
            s.active.store(1);
            DteSlot(kDteSchedulerSlot).work.store(&run);
        }
    }
    DteWakeLoggerAndScheduler();
    return status;
}

void DteStopTel(std::uint16_t reason)
{
    DteRunState& s = DteRunStateOf();
    s.stopReason.store(reason);
    s.stop.store(1);
    DteWakeLoggerAndScheduler();
}

std::uint16_t DteAllExecutorsIdle()
{
    const std::uint16_t count = DteSlotCountStarted();
    for (std::uint16_t i = kDteFirstExecutorSlot; i < count; ++i) {
        const DteThreadSlot& slot = DteSlot(i);
        if (slot.jobTag.load() == kDteJobCommandCell && slot.busy.load() != 0) {
            return 0;
        }
    }
    return 1;
}

std::uint16_t DteIsTelRunning(DteHandle tel)
{
    DteRunState& s = DteRunStateOf();
    const std::int32_t inFlight = std::max(0, s.inFlight.load());
    if (s.stop.load() != 0) {
        s.run.started.store(0);
        return static_cast<std::uint16_t>(std::min(inFlight, 0xFFFF));
    }
    if (tel != 0 && tel == s.tel.load() && s.run.started.load() != 0) {
        return 1;
    }
    return (DteAllExecutorsIdle() == 0 || inFlight != 0) ? 1 : 0;
}

std::uint16_t DteRunUsesTel(DteHandle tel)
{
    const DteRunState& s = DteRunStateOf();
    return (tel != 0 && s.active.load() != 0 && s.tel.load() == tel) ? 1 : 0;
}

std::uint16_t DteRunActive() { return DteRunStateOf().active.load(); }

void DteResetEngineState()
{
    // What the scheduler keeps between runs; the rotating executor index survives runs.
    DteRunState& s = DteRunStateOf();
    s.active.store(0);
    s.tel.store(0);
    s.stop.store(0);
    s.inFlight.store(0);
    s.executed.store(0);
    s.logged.store(0);
    s.outstanding.store(0);
    s.liveCells.store(0);
    s.completionPending.store(0);
    s.completionPosted.store(0);
    s.run.started.store(0);
    s.run.step = nullptr;
}
