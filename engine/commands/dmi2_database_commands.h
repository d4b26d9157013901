// The database-changing members of the command class family: DmiAddComponent, DmiAddLanguage,
// DmiAddGroup, DmiDeleteComponent, DmiDeleteLanguage and DmiDeleteGroup. The add commands send
// the block's file list (for TEL commands the executor's copy of the record's, bare names with
// the run's data-file directory in front and contents entries carrying the files they name).
// DmiAddComponent and DmiDeleteComponent also install and remove components outside TEL runs
// through their constructors without records. An object is used by one thread at a time.
#pragma once

#include <vector>

#include "commands/dmi2_cmd_base.h"

// Status and log of an add command told to send an unlisted file type (0x218) when the Service
// Provider lists every type there is: nothing is sent.
inline constexpr DteStatus kDteNoUnlistedFileType = 0x6000090F;  // "This command not supported in this environment"

// What the three add commands share: the error texts of the reply.
class Dmi2AddCmdBase : public Dmi2CmdBase {
public:
    MemoryContext context;
    DmiStringList* errors = nullptr;

protected:
    Dmi2AddCmdBase();
    ~Dmi2AddCmdBase();
    void ReleaseErrors();
    // 0x20d, 0x210 and (when `unlisted` is true) 0x218 on the block's file list; other codes
    // change nothing.
    void ApplyFileError(DteRequestBlock* block, DteUserIntendedError code, bool unlisted);
    // The error block of the output.
    void LogErrors() const;
    // True when 0x218 found no file type the Service Provider does not list (nothing is sent).
    bool noUnlistedType_ = false;
};

class Dmi2AddComponentCmd : public Dmi2AddCmdBase {
public:
    static constexpr DteCommandCode kCode = 0x4001;
    Dmi2AddComponentCmd(DteRequestBlock* block, const DteTelCommand* records);
    // Without records: no intended error, submitted at once.
    explicit Dmi2AddComponentCmd(DteRequestBlock* block);

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    DmiId componentId = 0;  // the id the Service Provider gave
};

class Dmi2AddLanguageCmd : public Dmi2AddCmdBase {
public:
    static constexpr DteCommandCode kCode = 0x4002;
    Dmi2AddLanguageCmd(DteRequestBlock* block, const DteTelCommand* records);

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);
};

class Dmi2AddGroupCmd : public Dmi2AddCmdBase {
public:
    static constexpr DteCommandCode kCode = 0x4003;
    Dmi2AddGroupCmd(DteRequestBlock* block, const DteTelCommand* records);

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    DmiId groupId = 0;  // the id the Service Provider gave
};

class Dmi2DeleteComponentCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x4004;
    Dmi2DeleteComponentCmd(DteRequestBlock* block, const DteTelCommand* records);
    // Without records: only submits.
    explicit Dmi2DeleteComponentCmd(DteRequestBlock* block);

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);
};

class Dmi2DeleteLanguageCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x4005;
    Dmi2DeleteLanguageCmd(DteRequestBlock* block, const DteTelCommand* records);

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);
};

class Dmi2DeleteGroupCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x4006;
    Dmi2DeleteGroupCmd(DteRequestBlock* block, const DteTelCommand* records);

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);
};
