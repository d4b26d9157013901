// Running a TEL: submit, stop and the questions the windows ask while it runs.
#pragma once

#include <cstdint>

#include "engine/dte_types.h"

struct DteSubmitRecord {
    DteHandle tel = 0;
    std::uint16_t iterationCount = 0;
    std::uint16_t maxSimultaneous = 0;       // above the executor count: all executors
    const char* dataFileDirectory = nullptr;  // may be null
};

namespace dte_status {
inline constexpr DteStatus kUnknownError = 0x6000060A;
inline constexpr DteStatus kNotATel = 0x60000608;
inline constexpr DteStatus kScriptActive = 0x6000090B;
inline constexpr DteStatus kScriptEnd = 0x6000090C;
inline constexpr DteStatus kBadParameter = 0x60000D03;  // "DTE Parameter validation failed"
}  // namespace dte_status

// Starts a run; 0x6000090B while a run has not completed, 0x6000060A for a null record,
// 0x60000608 when the handle is not a TEL, 0x6000090C when it has no step, 0x60000D03 for an
// iteration count, a maximum or a step's repeat count of 0.
DteStatus DteSubmitTel(const DteSubmitRecord* record);
// The run issues nothing more; executed commands are still logged.
void DteStopTel(std::uint16_t reason);
// Non-zero while the run of that TEL is started, or while commands are still with executors.
std::uint16_t DteIsTelRunning(DteHandle tel);
// 1 when no executor is busy with a command cell.
std::uint16_t DteAllExecutorsIdle();
// 1 while a run of this TEL has not completed (its TEL must not be destroyed).
std::uint16_t DteRunUsesTel(DteHandle tel);
// 1 from a submit until the run's completion (posted on channel 5).
std::uint16_t DteRunActive();
