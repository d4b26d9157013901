// The engine's pool of 52 thread slots: slot 0 the scheduler, slot 1 the logger, slots 2 to 51
// executors. Work is handed to a slot by claiming it (busy 0 -> 1), filling its job, then
// signalling its event.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "engine/dte_types.h"
#include "platform/event.h"

inline constexpr std::uint16_t kDteSlotCount = 52;
inline constexpr std::uint16_t kDteSchedulerSlot = 0;
inline constexpr std::uint16_t kDteLoggerSlot = 1;
inline constexpr std::uint16_t kDteFirstExecutorSlot = 2;
inline constexpr std::uint16_t kDteMinimumSlots = 4;

// What an executor's work pointer is.
inline constexpr std::uint32_t kDteJobCommandCell = 0xabcdef01;
inline constexpr std::uint32_t kDteJobBrowseScan = 0x12345678;

struct DteThreadSlot {
    std::optional<std::thread> thread;
    std::unique_ptr<platform::Event> event;
    std::atomic<std::uint32_t> jobTag{0};
    std::atomic<std::uint16_t> busy{1};
    std::atomic<std::uint16_t> alive{1};
    std::atomic<void*> work{nullptr};
};

DteStatus DteStartThreads();
void DteStopThreads();
// Tells one slot's thread to end, signals it and joins it (DteStopThreads then passes it over).
void DteStopSlotThread(std::uint16_t slot);
// Number of slots whose thread was started.
std::uint16_t DteSlotCountStarted();
DteThreadSlot& DteSlot(std::uint16_t slot);

// Sets busy to 0, waits on the slot's event, sets busy to 1; returns the wait's result.
platform::WaitResult DteWaitSlot(std::uint16_t slot, std::uint32_t timeoutMs);
// Sets busy to 1 and the slot's event; non-zero on success.
int DteSignalSlot(std::uint16_t slot);
// Finds an idle executor from `start` on, claiming it (busy 0 -> 1 in one atomic step). Every
// executor is tried before each pause; it waits without bound until one is idle, or, when
// `wanted` is given, until that no longer holds (it is asked after each round that found none;
// kDteNoSlot then). Never returns the scheduler's or the logger's slot.
inline constexpr std::uint16_t kDteNoSlot = 0xFFFF;
std::uint16_t DteClaimIdleExecutor(std::uint16_t start, const std::function<bool()>& wanted = {});
// Claims an idle executor and hands it a job; with `wanted`, gives up (kDteNoSlot, nothing
// handed) as DteClaimIdleExecutor does.
std::uint16_t DteHandJobToExecutor(std::uint16_t start, std::uint32_t jobTag, void* work,
                                   const std::function<bool()>& wanted = {});
void DteWakeLoggerAndScheduler();

// The command-cell mutex (recursive, like the original's mutex).
void DteLockCells();
void DteUnlockCells();
// 1 enters the engine's critical section, 0 leaves it; other values do nothing.
void DteCriticalSection(std::uint16_t enter);

void* DteTrackedAlloc(std::uint32_t size);
DteStatus DteTrackedFree(void* block);
std::uint32_t DteTrackedCount();

// The bodies the slots run; the scheduler, the logger and the executor's jobs live in their
// own modules.
void DteSchedulerThread(std::uint16_t slot);
void dteTATP(std::uint16_t slot);
void DteExecutorThread(std::uint16_t slot);
// Runs the command cell handed to an executor; returns at once for null.
void DteExecuteCommand(void* cell);
// Runs the handed cell, then each command the run issues to this executor as it finishes one.
// After each command the logger is woken, and the scheduler too unless the executor took the
// next command itself: the scheduler then has nothing to issue, and the logger wakes it once it
// has finished cells for it to delete.
void DteRunCommandCells(std::uint16_t executor, void* cell);
// Runs the browse scan of a connection handed to an executor.
void DteRunBrowseScan(void* connection);
