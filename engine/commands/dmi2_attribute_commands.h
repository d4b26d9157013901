// The attribute members of the command class family: DmiGetAttribute, DmiSetAttribute,
// DmiGetMultiple and DmiSetMultiple. DmiGetMultiple and DmiSetAttribute also serve the engine's
// own reads and writes of a Service Provider's values outside TEL runs, through their
// constructors without records. An object is used by one thread at a time.
//
// The intended errors that name attributes of a group (0x106, 0x108, 0x10d, 0x101) look the
// group up in the internal database of the command's connection (the block's connection).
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

class Dmi2SetAttributeCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x3002;
    // Sends the first value of the first row of the block's row data.
    Dmi2SetAttributeCmd(DteRequestBlock* block, const DteTelCommand* records);
    // Without records: no intended error; sends the caller's value (which must outlive the
    // object's submits).
    Dmi2SetAttributeCmd(DteRequestBlock* block, DmiDataUnion* value);

    // Sends the value chosen at construction again.
    void Submit(DteRequestBlock* block);
    void Submit(DteRequestBlock* block, DmiDataUnion* value);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    // The value sent (not owned): in the block's row data, or the caller's.
    DmiDataUnion* sent = nullptr;
};

class Dmi2GetMultipleCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x3003;
    Dmi2GetMultipleCmd(DteRequestBlock* block, const DteTelCommand* records);
    // Without records: no intended error, submitted at once.
    explicit Dmi2GetMultipleCmd(DteRequestBlock* block);
    ~Dmi2GetMultipleCmd();

    // Sends the block's row request, or one row built from the block's ids, request mode, key
    // list and attribute ids when it has none.
    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    // Readers of the first value of the reply's first row: 0; 0x60000704 without an output;
    // 0x60000526 without a reply (or a first value).
    DteStatus ReadReply(const DmiMultiRowData** out) const;
    DteStatus ReadValue32(std::uint32_t* out) const;
    DteStatus ReadValue64(std::uint32_t* low, std::uint32_t* high) const;
    // The string's size into *size and its bytes into the buffer (the caller sizes it).
    DteStatus ReadString(std::uint32_t* size, char* buffer) const;
    // The date's 28 bytes into the buffer.
    DteStatus ReadDate(char* buffer) const;

    MemoryContext context;
    DmiMultiRowData* reply = nullptr;

private:
    const DmiDataUnion* firstValue() const;
};

class Dmi2SetMultipleCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x3004;
    Dmi2SetMultipleCmd(DteRequestBlock* block, const DteTelCommand* records);

    // Sends the block's row data; without row data nothing is sent and the status is
    // 0x60000906 ("Request block formation failed").
    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
};
