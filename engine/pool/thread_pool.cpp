// The thread pool: starting, claiming, signalling and stopping its 52 slots.
#include "pool/thread_pool.h"

#include <array>
#include <chrono>
#include <mutex>

#include "platform/thread.h"
#include "platform/timing.h"

namespace {

struct Pool {
    std::array<DteThreadSlot, kDteSlotCount> slots;
    std::atomic<std::uint16_t> started{0};
    std::unique_ptr<std::recursive_mutex> cellMutex;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

// The engine's critical section: the executed-command count and the tracked allocations.
std::recursive_mutex& criticalSection()
{
    static std::recursive_mutex section;
    return section;
}

void resetSlot(DteThreadSlot& slot)
{
    slot.thread.reset();
    slot.event.reset();
    slot.jobTag.store(0);
    slot.busy.store(1);
    slot.alive.store(1);
    slot.work.store(nullptr);
}

bool startSlot(std::uint16_t index, void (*body)(std::uint16_t))
{
    DteThreadSlot& slot = pool().slots[index];
    slot.event = std::make_unique<platform::Event>(platform::Event::Reset::Auto, false);
    slot.thread = platform::startThread([body, index] { body(index); });
    if (!slot.thread) {
        slot.event.reset();
        return false;
    }
    return true;
}

}  // namespace

DteThreadSlot& DteSlot(std::uint16_t slot) { return pool().slots[slot % kDteSlotCount]; }

std::uint16_t DteSlotCountStarted() { return pool().started.load(); }

DteStatus DteStartThreads()
{
    Pool& p = pool();
    for (DteThreadSlot& slot : p.slots) {
        resetSlot(slot);
    }
    p.started.store(0);
    // Slot words are written before any thread starts, so the threads see them.
    p.cellMutex = std::make_unique<std::recursive_mutex>();

    DteStatus status = kDteSuccess;
    std::uint16_t count = 0;
    if (startSlot(kDteSchedulerSlot, &DteSchedulerThread)) {
        ++count;
        if (startSlot(kDteLoggerSlot, &dteTATP)) {
            ++count;
            for (std::uint16_t i = kDteFirstExecutorSlot; i < kDteSlotCount; ++i) {
                if (!startSlot(i, &DteExecutorThread)) {
                    break;
                }
                ++count;
            }
        }
    }
    p.started.store(count);
    if (count < kDteMinimumSlots) {
        status = dte_status::kOsSubsystem;
    }
    if (status != kDteSuccess) {
        DteStopThreads();
    }
    return status;
}

void DteStopThreads()
{
    Pool& p = pool();
    // Every slot that has a thread is told to end and signalled, whether it waits or works: a
    // working thread finds its event set when it next waits, sees alive 0 and ends.
    for (DteThreadSlot& slot : p.slots) {
        slot.alive.store(0);
    }
    for (std::uint16_t i = 0; i < kDteSlotCount; ++i) {
        DteThreadSlot& slot = p.slots[i];
        if (slot.thread && slot.event) {
            slot.event->set();
        }
    }
    for (DteThreadSlot& slot : p.slots) {
        if (slot.thread && slot.thread->joinable()) {
            slot.thread->join();
        }
        slot.thread.reset();
    }
    for (DteThreadSlot& slot : p.slots) {
        slot.event.reset();
    }
    p.cellMutex.reset();
    p.started.store(0);
}

void DteStopSlotThread(std::uint16_t index)
{
    DteThreadSlot& slot = DteSlot(index);
    slot.alive.store(0);
    if (!slot.thread) {
        return;
    }
    if (slot.event) {
        slot.event->set();
    }
    if (slot.thread->joinable()) {
        slot.thread->join();
    }
    slot.thread.reset();
}

platform::WaitResult DteWaitSlot(std::uint16_t index, std::uint32_t timeoutMs)
{
    DteThreadSlot& slot = DteSlot(index);
    slot.busy.store(0);
    const platform::WaitResult result = slot.event->wait(timeoutMs);
    slot.busy.store(1);
    return result;
}

int DteSignalSlot(std::uint16_t index)
{
    DteThreadSlot& slot = DteSlot(index);
    if (!slot.event) {
        return 0;
    }
    slot.busy.store(1);
    slot.event->set();
    return 1;
}

namespace {
bool claim(std::uint16_t index)
{
    std::uint16_t idle = 0;
    return DteSlot(index).busy.compare_exchange_strong(idle, 1);
}

std::uint16_t nextExecutor(std::uint16_t index, std::uint16_t count)
{
    const std::uint16_t next = static_cast<std::uint16_t>((index + 1) % count);
    return next < kDteFirstExecutorSlot ? kDteFirstExecutorSlot : next;
}
}  // namespace

std::uint16_t DteClaimIdleExecutor(std::uint16_t start, const std::function<bool()>& wanted)
{
    const std::uint16_t count = DteSlotCountStarted();
    std::uint16_t current = (start < kDteFirstExecutorSlot || start >= count) ? kDteFirstExecutorSlot : start;
    const std::uint16_t executors = count > kDteFirstExecutorSlot ? count - kDteFirstExecutorSlot : 1;
    // An executor that has just finished goes idle a moment later: yield for a few milliseconds
    // to catch it before falling back to the poll pauses.
    constexpr auto kYieldSpan = std::chrono::milliseconds(5);
    const auto yieldUntil = std::chrono::steady_clock::now() + kYieldSpan;
    for (;;) {
        // Every executor from the current one on is tried before each pause.
        for (std::uint16_t tried = 0; tried < executors; ++tried) {
            if (claim(current)) {
                return current;
            }
            current = nextExecutor(current, count);
        }
        if (wanted && !wanted()) {
            return kDteNoSlot;
        }
        if (std::chrono::steady_clock::now() < yieldUntil) {
            std::this_thread::yield();
        } else {
            platform::pause(platform::timing().pollMs);
        }
    }
}

std::uint16_t DteHandJobToExecutor(std::uint16_t start, std::uint32_t jobTag, void* work,
                                   const std::function<bool()>& wanted)
{
    const std::uint16_t index = DteClaimIdleExecutor(start, wanted);
    if (index == kDteNoSlot) {
        return kDteNoSlot;
    }
    DteThreadSlot& slot = DteSlot(index);
    slot.jobTag.store(jobTag);
    slot.work.store(work);
    slot.event->set();
    return index;
}

void DteWakeLoggerAndScheduler()
{
    DteSignalSlot(kDteLoggerSlot);
    DteSignalSlot(kDteSchedulerSlot);
}

void DteExecutorThread(std::uint16_t index)
{
    DteThreadSlot& slot = DteSlot(index);
    if (slot.alive.load() == 0) {
        slot.busy.store(0);
        return;
    }
    do {
        void* work = slot.work.exchange(nullptr);
        if (slot.jobTag.load() == kDteJobBrowseScan) {
            slot.jobTag.store(0);
            if (work != nullptr) {
                DteRunBrowseScan(work);
            }
        } else {
            DteRunCommandCells(index, work);
        }
        DteWaitSlot(index, platform::kInfinite);
    } while (slot.alive.load() == 1);
    slot.busy.store(0);
}

void DteLockCells()
{
    if (auto& m = pool().cellMutex) {
        m->lock();
    }
}

void DteUnlockCells()
{
    if (auto& m = pool().cellMutex) {
        m->unlock();
    }
}

void DteCriticalSection(std::uint16_t enter)
{
    if (enter == 1) {
        criticalSection().lock();
    } else if (enter == 0) {
        criticalSection().unlock();
    }
}
