// The configuration and version members of the command class family: DmiGetVersion,
// DmiGetConfig and DmiSetConfig.
#pragma once

#include <vector>

#include "commands/dmi2_cmd_base.h"

class Dmi2GetVersionCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x1003;
    Dmi2GetVersionCmd(DteRequestBlock* block, const DteTelCommand* records);
    // Without records (engine queries): no intended error, submitted at once.
    explicit Dmi2GetVersionCmd(DteRequestBlock* block);
    ~Dmi2GetVersionCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
    DmiString* specLevel = nullptr;
    DmiString* description = nullptr;
    DmiFileTypeList* fileTypes = nullptr;

private:
    void Release();
};

class Dmi2GetConfigCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x1004;
    Dmi2GetConfigCmd(DteRequestBlock* block, const DteTelCommand* records);
    ~Dmi2GetConfigCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
    DmiString* language = nullptr;
};

class Dmi2SetConfigCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x1005;
    Dmi2SetConfigCmd(DteRequestBlock* block, const DteTelCommand* records);

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);
};
