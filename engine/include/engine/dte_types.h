// Basic types of the DMI Test Engine shared with the windows.
#pragma once

#include <cstdint>

using DteStatus = std::uint32_t;
using DteHandle = std::uint32_t;
using DteHandleType = std::uint16_t;
using DteCommandCode = std::uint32_t;

// Zero means success for DteStatus results. Functions returning std::uint16_t as a yes or no, such
// as DteHandleHasKey, go the other way and return 1 for yes.
inline constexpr DteStatus kDteSuccess = 0;

// Engine statuses used across the engine's own modules.
namespace dte_status {
inline constexpr DteStatus kAlreadyOpen = 0x60000002;
inline constexpr DteStatus kStartupIds = 0x60000010;
inline constexpr DteStatus kOsSubsystem = 0x60000020;
inline constexpr DteStatus kPageCache = 0x60000040;
inline constexpr DteStatus kIndications = 0x60000080;
inline constexpr DteStatus kNoListCell = 0x60000601;
// What the handle functions returning a DteStatus give when the handle has no list in the table.
inline constexpr DteStatus kListNotFound = 0x60000602;
inline constexpr DteStatus kCellNotFound = 0x60000604;
inline constexpr DteStatus kListEmpty = 0x6000060B;
inline constexpr DteStatus kDuplicateKey = 0x6000060C;
// DteHandleMerge also returns this when its source handle is unknown.
inline constexpr DteStatus kListTypesDiffer = 0x6000060D;
inline constexpr DteStatus kMemoryNotFound = 0x60000701;
}  // namespace dte_status

// Kinds of handle.
namespace dte_handle_type {
// Returned by DteGetHandleType for a handle not in the table. It is not zero, so compare with this
// constant instead of testing the type for truth.
inline constexpr DteHandleType kNone = 0xA000;
inline constexpr DteHandleType kDatabase = 0xA001;
inline constexpr DteHandleType kGroupList = 0xA002;
inline constexpr DteHandleType kAttributeList = 0xA003;
inline constexpr DteHandleType kCommandCells = 0xA004;
inline constexpr DteHandleType kWizardCommands = 0xA005;
inline constexpr DteHandleType kTel = 0xA006;
inline constexpr DteHandleType kRowValues = 0xA009;
inline constexpr DteHandleType kSessionRegistry = 0xA00B;
}  // namespace dte_handle_type
