// Reading one attribute of one row from the Service Provider for the browse detail form: row 1
// with request mode First, later rows with Next and the key values the read of the row before
// kept in the browse cache.
#include <cstdlib>
#include <mutex>
#include <new>

#include "commands/dmi2_attribute_commands.h"
#include "connections/connection.h"
#include "dmi/dmistruct.h"
#include "database/database.h"
#include "engine/dte_sp_values.h"
#include "queries/query_path.h"
#include "run/request_block.h"
#include "spvalues/sp_values.h"

namespace {

struct Answer {
    std::mutex mutex;
    DteValueRecord* record = nullptr;
};

Answer& answer()
{
    static Answer a;
    return a;
}

void freeRecord(DteValueRecord*& record)
{
    if (record != nullptr) {
        DteFreeDataUnion(record->value, 1);
        std::free(record->reserved);
        delete record;
        record = nullptr;
    }
}

// Whether two data types hold their value the same way (a number, a string, a date).
int storageOf(std::uint32_t type)
{
    switch (type) {
    case DMI_DATATYPE_OCTETSTRING:
    case DMI_DATATYPE_DISPLAYSTRING: return 1;
    case DMI_DATATYPE_DATE: return 2;
    default: return 0;
    }
}

// {attribute, the cache's type, null, a copy of the value as that type}; a value that the
// Service Provider sent as another kind keeps its own type (a number is never read as a pointer).
DteValueRecord* recordOf(DmiId attribute, std::uint32_t type, const DmiDataUnion& value)
{
    auto* record = new (std::nothrow) DteValueRecord;
    if (record == nullptr) {
        return nullptr;
    }
    record->attributeId = attribute;
    if (!DteStoreDataUnion(&record->value, value)) {
        freeRecord(record);
        return nullptr;
    }
    if (storageOf(type) == storageOf(value.type)) {
        record->value->type = type;
    }
    record->type = record->value->type;
    return record;
}

}  // namespace

void DteFreeSpValueBuffer()
{
    std::lock_guard lock(answer().mutex);
    freeRecord(answer().record);
}

const DteValueRecord* DteSpGetAttribute(DteRequestBlock* block)
{
    Answer& a = answer();
    std::lock_guard lock(a.mutex);
    freeRecord(a.record);
    if (block == nullptr) {
        return nullptr;
    }
    const std::uint32_t row = DteStepRow(*block);
    block->status = kDteSuccess;
    const DteConnection* connection = block->connection;
    std::uint32_t type = 0;
    std::uint32_t keyCount = 0;
    if (connection == nullptr || DteSpCacheAttribute(*connection, *block, type, keyCount) != kDteSuccess) {
        return nullptr;
    }
    DteRequestBlock request;
    DteSpRequestFor(*connection, *block, row, row > 1 ? row - 1 : 0, keyCount, request);
    request.requestMode = row == 1 ? DMI_FIRST : DMI_NEXT;
    request.attributeIds = DteAllocAttributeIds(1);
    if (request.attributeIds != nullptr) {
        request.attributeIds->list[0] = block->attributeId;
    }
    Dmi2GetMultipleCmd get(&request);
    block->status = get.status;
    const DmiRowData* first = DteSpFirstRow(get);
    if (get.status == 0 && first != nullptr && first->values != nullptr && first->values->count > 0 &&
        first->values->list != nullptr) {
        a.record = recordOf(block->attributeId, type, first->values->list[0].data);
    }
    if (first != nullptr) {
        DteSpKeepKeys(*connection, block->componentId, block->groupId, *first, row);
    }
    DteFreeRequestBlock(&request, kDteFreeAllMembers);
    return get.status == 0 ? a.record : nullptr;
}
