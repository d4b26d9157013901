// Making, filling and freeing the records of an engine database, and the fact-word inheritance.
// Records own their strings (C heap, freed with DteFreeDmiString), their tables and their lists
// with the records in them; freeing walks the lists itself (the handle table's deleters are
// left alone).
#include "database/db_records.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "dmi/dmistruct.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"
#include "pool/thread_pool.h"

namespace {

void freeString(DmiString*& s)
{
    DteFreeDmiString(s);
    s = nullptr;
}

// Frees each cell's data with `free`, then the list itself.
template <typename Free>
void destroyList(DteHandle& list, Free free)
{
    if (list == 0) {
        return;
    }
    if (const std::shared_ptr<DteKeyedList> cells = DteLookupHandle(list)) {
        cells->clear([&free](void* data) {
            if (data != nullptr) {
                free(data);
            }
        });
    }
    DteDestroyHandle(list, 0);
    list = 0;
}

}  // namespace

void DteFreeDatabaseRecords(DteHandle database)
{
    DteHandle list = database;
    destroyList(list, [](void* data) { DteDeleteComponentRecord(static_cast<DteComponentRecord*>(data)); });
}

void DteInheritCommandFlags(DteCommandFlags& parent, const DteCommandFlags& child)
{
    for (int i = 0; i < kDteCommandFlagWords; ++i) {
        if (parent.words[i] == kDteFactNotEstablished) {
            parent.words[i] = child.words[i];
        }
    }
}

DteComponentRecord* DteNewComponentRecord()
{
    return new (std::nothrow) DteComponentRecord;
}

DteGroupRecord* DteNewGroupRecord()
{
    return new (std::nothrow) DteGroupRecord;
}

DteAttributeRecord* DteNewAttributeRecord()
{
    auto* record = new (std::nothrow) DteAttributeRecord;
    if (record == nullptr) {
        return nullptr;
    }
    record->rowValues = DteCreateHandle(dte_handle_type::kRowValues);
    if (record->rowValues == 0) {
        delete record;
        return nullptr;
    }
    return record;
}

DtePathEntry* DteNewPathTable(std::uint32_t n)
{
    return n == 0 ? nullptr : new (std::nothrow) DtePathEntry[n]();
}

DteEnumEntry* DteNewEnumTable(std::uint32_t n)
{
    return n == 0 ? nullptr : new (std::nothrow) DteEnumEntry[n]();
}

DteValueRange* DteNewValueRange()
{
    void* block = DteTrackedAlloc(sizeof(DteValueRange));
    return block == nullptr ? nullptr : new (block) DteValueRange;
}

void DteFreeValueRanges(DteValueRange* first)
{
    while (first != nullptr) {
        DteValueRange* next = first->next;
        DteFreeDmiString(first->string);
        DteTrackedFree(first);
        first = next;
    }
}

void DteFreeAttributeRecord(DteAttributeRecord* record)
{
    if (record == nullptr) {
        return;
    }
    freeString(record->name);
    freeString(record->description);
    freeString(record->valuePath);
    freeString(record->pragma);
    DteFreeValueRanges(record->ranges);
    record->ranges = nullptr;
    record->rangeCount = 0;
    if (record->enumeration != nullptr) {
        for (std::uint32_t i = 0; i < record->enumCount; ++i) {
            DteFreeDmiString(record->enumeration[i].name);
        }
        delete[] record->enumeration;
        record->enumeration = nullptr;
    }
    record->enumCount = 0;
    // Every row value goes, also one past the group's row count (an expectation file may set
    // more rows than the group has).
    destroyList(record->rowValues, [](void* data) { DteFreeDataUnion(static_cast<DmiDataUnion*>(data), 1); });
}

void DteFreeGroupRecord(DteGroupRecord* record)
{
    if (record == nullptr) {
        return;
    }
    destroyList(record->attributes,
                [](void* data) { DteDeleteAttributeRecord(static_cast<DteAttributeRecord*>(data)); });
    freeString(record->name);
    freeString(record->className);
    freeString(record->description);
    freeString(record->pragma);
    delete[] record->keyIds;
    record->keyIds = nullptr;
    record->keyCount = 0;
}

void DteFreeComponentRecord(DteComponentRecord* record)
{
    if (record == nullptr) {
        return;
    }
    destroyList(record->groups, [](void* data) { DteDeleteGroupRecord(static_cast<DteGroupRecord*>(data)); });
    std::free(record->sourcePath);
    record->sourcePath = nullptr;
    freeString(record->name);
    freeString(record->description);
    freeString(record->pragma);
    if (record->paths != nullptr) {
        for (std::uint32_t i = 0; i < record->pathCount; ++i) {
            DtePathEntry& path = record->paths[i];
            DteFreeDmiString(path.name);
            for (DmiString* environment : path.environments) {
                DteFreeDmiString(environment);
            }
        }
        delete[] record->paths;
        record->paths = nullptr;
    }
    record->pathCount = 0;
}

void DteDeleteComponentRecord(DteComponentRecord* record)
{
    DteFreeComponentRecord(record);
    delete record;
}

void DteDeleteGroupRecord(DteGroupRecord* record)
{
    DteFreeGroupRecord(record);
    delete record;
}

void DteDeleteAttributeRecord(DteAttributeRecord* record)
{
    DteFreeAttributeRecord(record);
    delete record;
}

DmiString* DteDbStringOf(const void* bytes, std::size_t length)
{
    if (length >= 0xFFFFFFFFu) {
        return nullptr;
    }
    auto* s = static_cast<DmiString*>(std::calloc(1, sizeof(DmiString)));
    if (s == nullptr) {
        return nullptr;
    }
    s->body = static_cast<char*>(std::malloc(length + 1));
    if (s->body == nullptr) {
        std::free(s);
        return nullptr;
    }
    if (length > 0) {
        std::memcpy(s->body, bytes, length);
    }
    s->body[length] = '\0';
    s->size = static_cast<std::uint32_t>(length + 1);
    return s;
}

bool DteStoreDataUnion(DmiDataUnion** target, const DmiDataUnion& source)
{
    if (target == nullptr) {
        return false;
    }
    if (*target == nullptr) {
        *target = DteResetDataUnion(nullptr);
        if (*target == nullptr) {
            return false;
        }
    } else if ((*target)->type != source.type) {
        DteResetDataUnion(*target);
    }
    DmiDataUnion& t = **target;
    t.type = source.type;
    switch (source.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER:
        t.value.counter = source.value.counter;
        return true;
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64:
        t.value.counter64 = source.value.counter64;
        return true;
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING:
        if (source.value.str == nullptr) {
            DteFreeDmiString(t.value.str);
            t.value.str = nullptr;
            return true;
        }
        return DteCopyDmiString(&t.value.str, source.value.str) != 0;
    case DMI_DATATYPE_DATE:
        if (t.value.date == nullptr) {
            t.value.date = static_cast<DmiDate*>(std::calloc(1, sizeof(DmiDate)));
            if (t.value.date == nullptr) {
                return false;
            }
        }
        if (source.value.date != nullptr) {
            std::memcpy(t.value.date->bytes, source.value.date->bytes, sizeof(DmiDate));
        }
        return true;
    default:
        return true;
    }
}
