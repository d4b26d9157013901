// The browse scan's readers of the component, group and attribute list replies: find an entry
// by id and copy an entry into a database record (its arrays made as the record operations free
// them).
#include <cstdint>
#include <new>

#include "commands/dmi2_list_commands.h"
#include "database/db_records.h"
#include "dmi/dmistruct.h"

namespace {

constexpr DteStatus kComponentNotFound = 0x102;
constexpr DteStatus kGroupNotFound = 0x104;
constexpr DteStatus kAttributeNotFound = 0x100;

// The copy of a string field; a missing source leaves the field null.
void copyString(DmiString*& field, const DmiString* source)
{
    if (source == nullptr) {
        DteFreeDmiString(field);
        field = nullptr;
        return;
    }
    if (DteCopyDmiString(&field, source) == 0) {
        DteFreeDmiString(field);
        field = nullptr;
    }
}

// The source's string moves into the field (its old string freed); the source is left null.
void takeString(DmiString*& field, DmiString*& source)
{
    DteFreeDmiString(field);
    field = source;
    source = nullptr;
}

void clearString(DmiString*& field)
{
    DteFreeDmiString(field);
    field = nullptr;
}

// The entry that the id names (the first for 0); null when none has it.
template <class Reply>
const auto* entryFor(const Reply& reader, DmiId id, DmiId& nextId)
{
    std::uint32_t index = 0;
    nextId = 0;
    if (reader.Count() == 0 || (id != 0 && !reader.IndexOf(id, index))) {
        return static_cast<decltype(&reader.reply->list[0])>(nullptr);
    }
    nextId = reader.NextId(index);
    return &reader.reply->list[index];
}

template <class Reply>
DteStatus find(const Reply& reader, DmiId id, std::uint32_t& index, DteStatus notFound)
{
    return reader.IndexOf(id, index) ? 0 : notFound;
}

void freeKeyIds(DteGroupRecord& record)
{
    delete[] record.keyIds;
    record.keyIds = nullptr;
    record.keyCount = 0;
}

void freeEnumeration(DteAttributeRecord& record)
{
    for (std::uint32_t i = 0; record.enumeration != nullptr && i < record.enumCount; ++i) {
        DteFreeDmiString(record.enumeration[i].name);
    }
    delete[] record.enumeration;
    record.enumeration = nullptr;
    record.enumCount = 0;
}

// A new array of the key ids (none without keys).
void copyKeyIds(DteGroupRecord& record, const DmiAttributeIds* keys)
{
    freeKeyIds(record);
    if (keys == nullptr || keys->count == 0 || keys->list == nullptr) {
        return;
    }
    record.keyIds = new (std::nothrow) std::uint32_t[keys->count];
    if (record.keyIds == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < keys->count; ++i) {
        record.keyIds[i] = keys->list[i];
    }
    record.keyCount = keys->count;
}

// A new array of {value, name} (none without an enumeration list); put(field, name) copies or
// moves each name.
template <class List, class Put>
void fillEnumeration(DteAttributeRecord& record, List* list, Put put)
{
    freeEnumeration(record);
    if (list == nullptr || list->count == 0 || list->list == nullptr) {
        return;
    }
    record.enumeration = DteNewEnumTable(list->count);
    if (record.enumeration == nullptr) {
        return;
    }
    record.enumCount = list->count;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        record.enumeration[i].value = list->list[i].value;
        put(record.enumeration[i].name, list->list[i].name);
    }
}

// An entry's fields into its record; put(field, string) copies or moves each string.
template <class Record, class Entry, class Put>
void fillNamed(Record& record, Entry& entry, Put put)
{
    record.id = entry.id;
    put(record.name, entry.name);
    put(record.description, entry.description);
    put(record.pragma, entry.pragma);
}

template <class Entry, class Put>
void fill(DteComponentRecord& record, Entry& entry, Put put)
{
    fillNamed(record, entry, put);
}

template <class Entry, class Put>
void fill(DteGroupRecord& record, Entry& entry, Put put)
{
    fillNamed(record, entry, put);
    put(record.className, entry.className);
    copyKeyIds(record, entry.keyList);
}

template <class Entry, class Put>
void fill(DteAttributeRecord& record, Entry& entry, Put put)
{
    fillNamed(record, entry, put);
    record.storage = entry.storage;
    record.type = entry.type;
    record.access = entry.access;
    // Room for a DisplayString's NUL (a size that cannot grow stays as listed).
    const bool roomForNul = entry.type == DMI_DATATYPE_DISPLAYSTRING && entry.maxSize != UINT32_MAX;
    record.maxSize = roomForNul ? entry.maxSize + 1 : entry.maxSize;
    fillEnumeration(record, entry.enumList, put);
}

}  // namespace

DteStatus Dmi2ListComponentsCmd::Find(DmiId id, std::uint32_t& index) const
{
    return find(*this, id, index, kComponentNotFound);
}

DteStatus Dmi2ListGroupsCmd::Find(DmiId id, std::uint32_t& index) const { return find(*this, id, index, kGroupNotFound); }

DteStatus Dmi2ListAttributesCmd::Find(DmiId id, std::uint32_t& index) const
{
    return find(*this, id, index, kAttributeNotFound);
}

DmiId Dmi2ListComponentsCmd::Copy(DteComponentRecord& record) const
{
    DmiId next = 0;
    const DmiComponentInfo* entry = entryFor(*this, record.id, next);
    if (entry == nullptr) {
        record.id = 0;
        clearString(record.name);
        clearString(record.description);
        clearString(record.pragma);
        return 0;
    }
    fill(record, *entry, copyString);
    return next;
}

DmiId Dmi2ListGroupsCmd::Copy(DteGroupRecord& record) const
{
    DmiId next = 0;
    const DmiGroupInfo* entry = entryFor(*this, record.id, next);
    if (entry == nullptr) {
        record.id = 0;
        clearString(record.name);
        clearString(record.className);
        clearString(record.description);
        clearString(record.pragma);
        freeKeyIds(record);
        return 0;
    }
    fill(record, *entry, copyString);
    return next;
}

DmiId Dmi2ListAttributesCmd::Copy(DteAttributeRecord& record) const
{
    DmiId next = 0;
    const DmiAttributeInfo* entry = entryFor(*this, record.id, next);
    if (entry == nullptr) {
        record.id = 0;
        clearString(record.name);
        clearString(record.description);
        clearString(record.pragma);
        record.storage = 0;
        record.type = 0;
        record.access = 0;
        record.maxSize = 0;
        freeEnumeration(record);
        return 0;
    }
    fill(record, *entry, copyString);
    return next;
}

void Dmi2ListComponentsCmd::TakeAt(std::uint32_t index, DteComponentRecord& record)
{
    fill(record, reply->list[index], takeString);
}

void Dmi2ListGroupsCmd::TakeAt(std::uint32_t index, DteGroupRecord& record)
{
    fill(record, reply->list[index], takeString);
}

void Dmi2ListAttributesCmd::TakeAt(std::uint32_t index, DteAttributeRecord& record)
{
    fill(record, reply->list[index], takeString);
}
