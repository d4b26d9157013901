// The attribute-reading member of the command class family: DmiGetAttribute.
#pragma once

#include <vector>

#include "commands/dmi2_cmd_base.h"

class Dmi2GetAttributeCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x3001;
    Dmi2GetAttributeCmd(DteRequestBlock* block, const DteTelCommand* records);
    ~Dmi2GetAttributeCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
    DmiDataUnion* value = nullptr;
};
