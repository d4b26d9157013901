// The Service Provider value calls' shared steps over the connection's browse cache.
#include "spvalues/sp_values.h"

#include "commands/dmi2_attribute_commands.h"
#include "connections/connection.h"
#include "database/database.h"
#include "dmi/dmistruct.h"
#include "engine/dte_request.h"
#include "engine/dte_sp_values.h"
#include "run/executor_fill_db.h"

// The outputs are written only on success, so callers must check the status before using them.
DteStatus DteSpCacheAttribute(const DteConnection& connection, const DteRequestBlock& block, std::uint32_t& type,
                              std::uint32_t& keyCount)
{
    const DteHandle cache = connection.browseCache.load();
    // The records found below belong to the cache, so the guard is held until the needed facts are
    // copied out.
    DteDbReadGuard guard(cache);
    const DteComponentRecord* component = DteDbComponent(cache, block.componentId);
    if (component == nullptr) {
        return dte_sp_status::kComponentNotFound;
    }
    const DteGroupRecord* group = DteDbGroup(component, block.groupId);
    if (group == nullptr) {
        return dte_sp_status::kGroupNotFound;
    }
    const DteAttributeRecord* attribute = DteDbAttribute(group, block.attributeId);
    if (attribute == nullptr) {
        return dte_sp_status::kAttributeNotFound;
    }
    type = attribute->type;
    // A group without key ids reports 0 keys whatever its stored count says, and DteSpRequestFor
    // then leaves out the key list.
    keyCount = group->keyIds != nullptr ? group->keyCount : 0;
    return kDteSuccess;
}

// The key row is separate from the row because Next names the row before: reading row 3 passes
// keyRow 2, while setting row 3 passes 3.
void DteSpRequestFor(const DteConnection& connection, const DteRequestBlock& block, std::uint32_t row,
                     std::uint32_t keyRow, std::uint32_t keyCount, DteRequestBlock& request)
{
    request.target = connection.dmiHandle.load();
    request.connection = const_cast<DteConnection*>(&connection);
    request.componentId = block.componentId;
    request.groupId = block.groupId;
    request.attributeId = block.attributeId;
    request.row = row;
    if (keyRow != 0 && keyCount != 0) {
        request.keyList = DteKeysOfRow(connection.browseCache.load(), block.componentId, block.groupId, keyRow);
    }
}

void DteSpKeepKeys(const DteConnection& connection, DmiId componentId, DmiId groupId, const DmiRowData& row,
                   std::uint32_t rowNumber)
{
    // Returns before taking the write lock when there is nothing to keep.
    if (row.keyList == nullptr || row.keyList->list == nullptr) {
        return;
    }
    const DteHandle cache = connection.browseCache.load();
    DteDbWriteGuard guard(cache);
    DteGroupRecord* group = DteDbGroup(cache, componentId, groupId);
    // The group may be absent from the cache; the loop condition then skips the storing.
    for (std::uint32_t i = 0; group != nullptr && i < row.keyList->count; ++i) {
        DteDbStoreRowValue(group, row.keyList->list[i], rowNumber);
    }
}

// The result points into the command's reply, so it must not be used once that reply is replaced
// or freed.
const DmiRowData* DteSpFirstRow(const Dmi2GetMultipleCmd& get)
{
    return get.reply != nullptr && get.reply->count > 0 && get.reply->list != nullptr ? get.reply->list : nullptr;
}
