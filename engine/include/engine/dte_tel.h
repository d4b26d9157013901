// Test execution lists (TELs): a TEL is a handle of type 0xA006 whose cells hold DteTelSteps in
// the tester's order; a step holds the DteTelCommand records of one DMI command. The wizard
// collects one-record arrays in a wizard command list (type 0xA005).
#pragma once

#include <cstdint>

#include "dmi/dmitypes.h"
#include "engine/dte_key_values.h"
#include "engine/dte_request.h"
#include "engine/dte_types.h"

inline constexpr std::uint32_t kDteTelCommandTag = 20;
inline constexpr std::uint32_t kDteTelStepIdle = 5;

// Flags of a command record.
inline constexpr std::uint32_t kDteFlagClassString = 0x02;
inline constexpr std::uint32_t kDteFlagIntendedError = 0x10;
inline constexpr std::uint32_t kDteFlagKeysFromRow = 0x20;
inline constexpr std::uint32_t kDteFlagKeysBuilt = 0x200;

// One record; texts are heap C strings (malloc), and the texts, values, key list and file list
// belong to the record (DteFreeTelCommands frees them).
struct DteTelCommand {
    std::uint32_t tag = kDteTelCommandTag;
    std::uint16_t count = 0;           // first record: records in the array; 0 in the others
    std::uint16_t repeat = 0;          // issues per iteration (first record)
    std::uint32_t connectionNumber = 0;  // 1-based, in the connection list
    std::uint32_t connectionId = 0;    // the connection when built or loaded (DteConnectionId)
    char* componentPath = nullptr;     // first record of a step only
    char* componentName = nullptr;
    std::uint32_t groupCount = 0;          // groups of that component
    std::uint32_t reserved1 = 0;
    std::uint32_t requestMode = 0;
    std::uint32_t setMode = 0;
    DmiAttributeValues* values = nullptr;
    std::uint32_t maxCount = 0;
    std::uint8_t getPragma = 0;
    std::uint8_t getDescription = 0;
    DteCommandCode command = 0;
    DmiId componentId = 0;             // on the Service Provider
    DmiId dbComponentId = 0;           // in the internal database (supplies key values)
    DmiId groupId = 0;
    DmiId attributeId = 0;
    std::uint32_t flags = 0;
    std::uint32_t reserved2 = 0;
    std::uint32_t keyCount = 0;
    std::uint32_t userIntendedError = 0;
    std::uint32_t row = 1;             // key values come from internal row row + 1
    std::uint32_t rowAtCreation = 1;
    char* secondText = nullptr;
    char* classOrLanguage = nullptr;
    DteKeyValueList* keyList = nullptr;
    DmiFileDataList* files = nullptr;
};

struct DteTelStep {
    DteTelCommand* commands = nullptr;  // owned
    std::uint32_t state = kDteTelStepIdle;
    std::uint16_t issued = 0;
};

// TEL handles.
DteHandle DteCreateTel();
// 0; 0x60000608 when not a TEL; 0x6000090B while a run uses it.
DteStatus DteDestroyTel(DteHandle tel);

struct DteAddTelStepRecord {
    DteHandle tel = 0;
    DteHandle commandList = 0;  // wizard command list
    std::uint32_t stepKey = 0;  // out
};
DteStatus DteAddTelStep(DteAddTelStepRecord* record);
DteStatus DteMergeTelSteps(DteHandle tel, const DteHandle* other, std::uint32_t beforeKey);
DteStatus DteMoveTelStep(DteHandle tel, std::uint32_t stepKey, std::uint32_t beforeKey);
// Removes the step's cell; the step and its commands stay with the caller (who frees them with
// DteFreeTelStep), and are handed back through `removed` when given.
DteStatus DteRemoveTelStep(DteHandle tel, std::uint32_t stepKey, DteTelStep** removed = nullptr);
DteStatus DteCountTelCommands(DteHandle tel, std::uint32_t* total);
DteStatus DteFreeCommandList(DteHandle commandList);

// Commands.
DteTelCommand* DteNewTelCommand();
DteTelCommand* DteInitTelCommands(DteTelCommand* array, std::uint16_t n);
// Copies every field, duplicating texts, values, key list and file list (the target's own are
// freed first); 0 when a copy could not be made (the target then holds what was copied).
std::uint16_t DteCopyTelCommand(DteTelCommand* target, const DteTelCommand* source);
// Frees what each record owns (as many as the first record's count) and, when asked, the array
// (which must come from DteInitTelCommands(nullptr, n)).
void DteFreeTelCommands(DteTelCommand* array, std::uint16_t freeArray);
DteTelStep* DteNewTelStep(DteTelCommand* commands);
void DteFreeTelStep(DteTelStep* step);

// Viewer copies: the cursor holds the TEL handle in target, the step key in cursorKey and the
// record index in row. Each call replaces the previous copy; the copy (a one-record array) stays
// the engine's until the next call; null when there is no such step or record.
const DteTelCommand* DteFirstTelCommand(DteRequestBlock* cursor);
const DteTelCommand* DteNextTelCommand(DteRequestBlock* cursor);
const DteTelCommand* DteGetTelCommand(DteRequestBlock* cursor);
