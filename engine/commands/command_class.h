// The command class family chosen by command code: the classes have no virtual operations, so
// the executor, the logger, the cell reset and the test builder reach a member through this
// table of its operations.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

struct DteRequestBlock;
struct DteTelCommand;
struct DteConnection;

struct DteCommandClass {
    DteCommandCode code;
    // Constructs (applying the records' intended error) and submits; null when out of memory.
    void* (*create)(DteRequestBlock* block, const DteTelCommand* records);
    void (*submit)(void* object, DteRequestBlock* block);
    DmiErrorStatus (*status)(const void* object);
    void (*logInput)(const void* object, const DteRequestBlock* block, const DteConnection* connection);
    void (*logOutput)(const void* object);
    void (*destroy)(void* object);
    // The intended errors a command of this class may ask for, 0-terminated.
    std::vector<std::uint32_t> (*intendedErrors)(const DteTelCommand* command);
};

// The class of a command code; null for DmiRegister, DmiUnregister and unknown codes.
const DteCommandClass* DteFindCommandClass(DteCommandCode code);

// Convenience forms over the table; each does nothing (or gives 0/null) for a code without class.
void* DteCreateCommandObject(DteCommandCode code, DteRequestBlock* block, const DteTelCommand* records);
void DteSubmitCommandObject(DteCommandCode code, void* object, DteRequestBlock* block);
DmiErrorStatus DteCommandObjectStatus(DteCommandCode code, const void* object);
void DteDestroyCommandObject(DteCommandCode code, void* object);

// The intended errors the test builder offers for a command (an engine buffer replaced by the
// next call); null for an unknown code or no command.
const std::uint32_t* DteGetIntendedErrors(const DteTelCommand* command);
// Frees that buffer (shut-down).
void DteFreeIntendedErrors();

// Builds the operations of a member class C that has C(block, records), Submit(block),
// LogInput(block, connection), LogOutput() and static IntendedErrors(command).
template <class C>
constexpr DteCommandClass DteClassOf(DteCommandCode code)
{
    return DteCommandClass{
        code,
        [](DteRequestBlock* block, const DteTelCommand* records) -> void* { return new (std::nothrow) C(block, records); },
        [](void* object, DteRequestBlock* block) { static_cast<C*>(object)->Submit(block); },
        [](const void* object) -> DmiErrorStatus { return static_cast<const C*>(object)->status; },
        [](const void* object, const DteRequestBlock* block, const DteConnection* connection) {
            static_cast<const C*>(object)->LogInput(block, connection);
        },
        [](const void* object) { static_cast<const C*>(object)->LogOutput(); },
        [](void* object) { delete static_cast<C*>(object); },
        [](const DteTelCommand* command) { return C::IntendedErrors(command); },
    };
}
