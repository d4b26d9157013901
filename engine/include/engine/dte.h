// The DMI Test Engine's public interface: start-up, shut-down, texts.
#pragma once

#include <cstdint>

#include "engine/dte_types.h"

// Five words the caller zeroes; word 4 receives the start-up status.
struct DteStartupBlock {
    std::uint32_t words[5];
};

// 1 when the engine started, 0 otherwise (the block, when given, holds the status).
std::uint16_t DteStartup(DteStartupBlock* block);
// Stops a started engine; does nothing otherwise.
void DteShutdown();
bool DteIsStarted();
void DteSetOptionWord(std::uint16_t value);
std::uint16_t DteGetOptionWord();
// "2.0.0.21 ", owned by the engine.
const char* DteGetEngineVersion();

// Texts of statuses; never null, owned by the engine.
const char* DteErrorText(DteStatus status);
const char* DteStatusText(DteStatus status);

// Command names: by the windows' rule (first of all 41 slots whose code matches) and by the
// logger's rule (slots from 1 up to the first empty slot; "Invalid Cmd" when not found).
const char* DteCommandName(DteCommandCode code);
const char* DteCommandNameForWarning(DteCommandCode code);

struct DteCommandTableEntry {
    DteCommandCode code;
    const char* name;
};
inline constexpr int kDteCommandTableSlots = 41;
// The 41 slots of the command table.
const DteCommandTableEntry* DteCommandTable();
