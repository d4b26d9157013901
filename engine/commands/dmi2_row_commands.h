// The row members of the command class family: DmiAddRow and DmiDeleteRow. The executor builds
// the block's row data (one row: component, group, the group's class string, the keys and, for
// DmiAddRow, the values); only that first row is sent and logged. A successful one is mirrored
// into the internal database by the logger. An object is used by one thread at a time.
#pragma once

#include <vector>

#include "commands/dmi2_cmd_base.h"

class Dmi2AddRowCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x3005;
    Dmi2AddRowCmd(DteRequestBlock* block, const DteTelCommand* records);

    // Sends the first row of the block's row data; without one nothing is sent and the status is
    // 0x60000906 ("Request block formation failed").
    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
};

class Dmi2DeleteRowCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x3006;
    Dmi2DeleteRowCmd(DteRequestBlock* block, const DteTelCommand* records);

    // As DmiAddRow's.
    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
};

// The block's first row, or null.
DmiRowData* DteFirstRowOf(const DteRequestBlock* block);
