// The list members of the command class family: DmiListComponents, DmiListComponentsByClass,
// DmiListLanguages, DmiListClassNames, DmiListGroups and DmiListAttributes. Besides running as
// TEL commands, the component, group and attribute lists serve the browse scan, which keeps one
// object of each for its whole run and reads their replies through the readers below.
//
// Each object holds the status, its memory context, one reply (released with the client
// library's release call and that context) and the intended list. An object is used by one
// thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "commands/dmi2_cmd_base.h"

struct DteComponentRecord;
struct DteGroupRecord;
struct DteAttributeRecord;

// The readers of a list reply that the browse scan uses; a missing reply reads as empty.
template <class List>
class Dmi2ListReply {
public:
    // The number of entries (0 without a reply).
    std::uint32_t Count() const { return reply != nullptr && reply->list != nullptr ? reply->count : 0; }
    // The id of the first entry; 0 without entries.
    DmiId FirstId() const { return Count() != 0 ? reply->list[0].id : 0; }
    // The id of the last entry; 0 without entries.
    DmiId LastId() const { return Count() != 0 ? reply->list[Count() - 1].id : 0; }
    // The index of the entry with the id; false when none has it.
    bool IndexOf(DmiId id, std::uint32_t& index) const
    {
        for (std::uint32_t i = 0; i < Count(); ++i) {
            if (reply->list[i].id == id) {
                index = i;
                return true;
            }
        }
        return false;
    }
    // The id of the entry after the index; 0 after the last.
    DmiId NextId(std::uint32_t index) const { return index + 1 < Count() ? reply->list[index + 1].id : 0; }

    List* reply = nullptr;
};

class Dmi2ListComponentsCmd : public Dmi2CmdBase, public Dmi2ListReply<DmiComponentList> {
public:
    static constexpr DteCommandCode kCode = 0x2001;
    Dmi2ListComponentsCmd(DteRequestBlock* block, const DteTelCommand* records);
    // Without records (the browse scan): no intended error, no call until Submit.
    Dmi2ListComponentsCmd();
    ~Dmi2ListComponentsCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    const DmiComponentList* Reply() const { return reply; }
    // 0 and the index of the entry with the id, or 0x102 when none has it.
    DteStatus Find(DmiId id, std::uint32_t& index) const;
    // Copies the entry that the record's id names (the first for id 0) into the record: id, name,
    // description, pragma. Returns the id of the entry after it (0 after the last); when no entry
    // has the id, the record's fields are cleared and 0 is returned.
    DmiId Copy(DteComponentRecord& record) const;
    // The browse scan's copy: entry `index` (below Count()) into the record as Copy puts it, its
    // strings moved from the reply into the record rather than copied (the reply keeps null there).
    void TakeAt(std::uint32_t index, DteComponentRecord& record);

    MemoryContext context;
};

class Dmi2ListComponentsByClassCmd : public Dmi2CmdBase, public Dmi2ListReply<DmiComponentList> {
public:
    static constexpr DteCommandCode kCode = 0x2002;
    Dmi2ListComponentsByClassCmd(DteRequestBlock* block, const DteTelCommand* records);
    ~Dmi2ListComponentsByClassCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
};

class Dmi2ListLanguagesCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x2003;
    Dmi2ListLanguagesCmd(DteRequestBlock* block, const DteTelCommand* records);
    ~Dmi2ListLanguagesCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
    DmiStringList* reply = nullptr;
};

class Dmi2ListClassNamesCmd : public Dmi2CmdBase {
public:
    static constexpr DteCommandCode kCode = 0x2004;
    Dmi2ListClassNamesCmd(DteRequestBlock* block, const DteTelCommand* records);
    ~Dmi2ListClassNamesCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    // The test builder offers DmiListLanguages's list for this command.
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    MemoryContext context;
    DmiClassNameList* reply = nullptr;
};

class Dmi2ListGroupsCmd : public Dmi2CmdBase, public Dmi2ListReply<DmiGroupList> {
public:
    static constexpr DteCommandCode kCode = 0x2005;
    Dmi2ListGroupsCmd(DteRequestBlock* block, const DteTelCommand* records);
    // Without records (the browse scan): no intended error, no call until Submit.
    Dmi2ListGroupsCmd();
    ~Dmi2ListGroupsCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    const DmiGroupList* Reply() const { return reply; }
    // 0 and the index of the entry with the id, or 0x104 when none has it.
    DteStatus Find(DmiId id, std::uint32_t& index) const;
    // As the component reader: id, name, class name, description, pragma, key count and a new
    // array of the key ids (null without keys).
    DmiId Copy(DteGroupRecord& record) const;
    // As the component reader's TakeAt, with the key ids copied.
    void TakeAt(std::uint32_t index, DteGroupRecord& record);

    MemoryContext context;
};

class Dmi2ListAttributesCmd : public Dmi2CmdBase, public Dmi2ListReply<DmiAttributeList> {
public:
    static constexpr DteCommandCode kCode = 0x2006;
    Dmi2ListAttributesCmd(DteRequestBlock* block, const DteTelCommand* records);
    // Without records (the browse scan): no intended error, no call until Submit.
    Dmi2ListAttributesCmd();
    ~Dmi2ListAttributesCmd();

    void Submit(DteRequestBlock* block);
    void LogInput(const DteRequestBlock* block, const DteConnection* connection) const;
    void LogOutput() const;
    static std::vector<std::uint32_t> IntendedErrors(const DteTelCommand* command);
    void ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records);

    const DmiAttributeList* Reply() const { return reply; }
    // 0 and the index of the entry with the id, or 0x100 when none has it.
    DteStatus Find(DmiId id, std::uint32_t& index) const;
    // As the component reader: id, name, description, pragma, storage, data type, access,
    // maximum size (one more for a DisplayString, room for its NUL), the enumeration's count and
    // a new array of {value, name copy} (none without an enumeration list).
    DmiId Copy(DteAttributeRecord& record) const;
    // As the component reader's TakeAt; the enumeration's names are moved too.
    void TakeAt(std::uint32_t index, DteAttributeRecord& record);

    MemoryContext context;
};
