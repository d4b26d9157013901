// Copying the values a Service Provider holds for a component into the internal database (the
// scan dialog): for each internal group, the attributes the Service Provider lists are asked for
// row after row (First, then Next with the keys of the row before); "More Data Available"
// continues the same row with the ids not yet answered; ids the Service Provider refuses are
// dropped from the front until one is left.
#include <cstdlib>
#include <vector>

#include "commands/dmi2_attribute_commands.h"
#include "commands/dmi2_list_commands.h"
#include "connections/connection.h"
#include "database/database.h"
#include "dmi/dmistruct.h"
#include "engine/dte_sp_values.h"
#include "pool/handle_table.h"
#include "run/request_block.h"
#include "spvalues/sp_values.h"

namespace {

constexpr DmiErrorStatus kMoreData = 1;
constexpr DmiErrorStatus kRowNotFound = 266;

bool goesOn(DmiErrorStatus status) { return status == 0 || status == kMoreData; }

// The ids the request asks for.
void askFor(DteRequestBlock& request, const std::vector<DmiId>& ids, std::size_t from)
{
    DteFreeAttributeIds(request.attributeIds, 1);
    request.attributeIds = nullptr;
    if (from >= ids.size()) {
        return;
    }
    request.attributeIds = DteAllocAttributeIds(static_cast<std::uint32_t>(ids.size() - from));
    for (std::size_t i = from; request.attributeIds != nullptr && i < ids.size(); ++i) {
        request.attributeIds->list[i - from] = ids[i];
    }
}

std::size_t asked(const DteRequestBlock& request) { return request.attributeIds != nullptr ? request.attributeIds->count : 0; }

// While the Service Provider refuses and more than one id is asked for, drops the first id and
// submits again. `from` follows the ids still asked for.
void thinOut(Dmi2GetMultipleCmd& get, DteRequestBlock& request, const std::vector<DmiId>& ids, std::size_t& from)
{
    while (!goesOn(get.status) && asked(request) > 1) {
        askFor(request, ids, ++from);
        get.Submit(&request);
    }
}

void submitThinned(Dmi2GetMultipleCmd& get, DteRequestBlock& request, const std::vector<DmiId>& ids, std::size_t& from)
{
    askFor(request, ids, from);
    get.Submit(&request);
    thinOut(get, request, ids, from);
}

// True when the row names the same keys as the request (a Service Provider that answers Next
// with the row it was given would never let the walk end).
bool sameKeys(const DmiAttributeValues* a, const DmiAttributeValues* b)
{
    if (a == nullptr || b == nullptr || a->count != b->count || a->list == nullptr || b->list == nullptr) {
        return false;
    }
    for (std::uint32_t i = 0; i < a->count; ++i) {
        if (a->list[i].id != b->list[i].id || DteEqualDataUnions(&a->list[i].data, &b->list[i].data) == 0) {
            return false;
        }
    }
    return true;
}

// The row's values whose attributes the internal group has, and (when `rows` grows) its row count.
void storeRow(DteHandle database, DmiId componentId, DmiId groupId, const DmiRowData& row, std::uint32_t number,
              bool keys)
{
    DteDbWriteGuard guard(database);
    DteGroupRecord* group = DteDbGroup(database, componentId, groupId);
    if (group == nullptr) {
        return;
    }
    for (const DmiAttributeValues* list : {row.values, keys ? row.keyList : nullptr}) {
        for (std::uint32_t i = 0; list != nullptr && list->list != nullptr && i < list->count; ++i) {
            DteDbStoreRowValue(group, list->list[i], number);
        }
    }
    if (keys && number > group->rowCount) {
        group->rowCount = number;
    }
}

// The ids of the group's attributes as the Service Provider lists them (none when it lists none).
std::vector<DmiId> listedIds(DteRequestBlock& request)
{
    Dmi2ListAttributesCmd list;
    request.requestMode = DMI_FIRST;
    list.Submit(&request);
    std::vector<DmiId> ids;
    for (std::uint32_t i = 0; i < list.Count(); ++i) {
        ids.push_back(list.reply->list[i].id);
    }
    return ids;
}

void scanGroup(DteHandle database, DmiHandle handle, DmiId componentId, DmiId groupId)
{
    DteRequestBlock request;
    request.target = handle;
    request.componentId = componentId;
    request.groupId = groupId;
    const std::vector<DmiId> ids = listedIds(request);
    std::uint32_t row = 1;
    request.requestMode = DMI_FIRST;
    std::size_t from = 0;
    askFor(request, ids, from);
    Dmi2GetMultipleCmd get(&request);
    thinOut(get, request, ids, from);
    while (goesOn(get.status)) {
        const DmiRowData* first = DteSpFirstRow(get);
        if (first == nullptr) {
            break;
        }
        const bool keyed = first->keyList != nullptr;
        if (keyed && request.requestMode == DMI_NEXT && sameKeys(first->keyList, request.keyList)) {
            break;
        }
        storeRow(database, componentId, groupId, *first, row, keyed);
        const std::size_t answered = first->values != nullptr ? first->values->count : 0;
        const bool more = get.status == kMoreData && !ids.empty() && answered > 0 && from + answered < ids.size();
        if (!keyed) {
            if (!more) {
                get.status = kRowNotFound;  // a group without keys has its one row
                break;
            }
            from += answered;
            submitThinned(get, request, ids, from);
            continue;
        }
        DteFreeAttributeValues(request.keyList, 1);
        request.keyList = DteAllocAttributeValues(first->keyList->count);
        DteCopyAttributeValues(request.keyList, first->keyList);
        if (more) {
            // The same row goes on with the ids not yet answered; when that fails, the next row.
            request.requestMode = DMI_UNIQUE;
            from += answered;
            submitThinned(get, request, ids, from);
            if (goesOn(get.status)) {
                continue;
            }
        }
        from = 0;
        ++row;
        request.requestMode = DMI_NEXT;
        submitThinned(get, request, ids, from);
    }
    DteFreeRequestBlock(&request, kDteFreeAllMembers);
}

// The groups of the internal component, in order.
std::vector<DmiId> groupsOf(DteHandle database, DmiId componentId)
{
    std::vector<DmiId> groups;
    DteDbReadGuard guard(database);
    const DteComponentRecord* component = DteDbComponent(database, componentId);
    if (component == nullptr) {
        return groups;
    }
    if (auto list = DteLookupHandle(component->groups)) {
        list->forEach([&](DteListCell& cell) {
            if (cell.data != nullptr) {
                groups.push_back(static_cast<const DteGroupRecord*>(cell.data)->id);
            }
        });
    }
    return groups;
}

bool holdsComponent(DteHandle database, DmiId componentId)
{
    DteDbReadGuard guard(database);
    return DteDbComponent(database, componentId) != nullptr;
}

}  // namespace

DteStatus DteScanComponentValues(DteRequestBlock* block)
{
    const DteConnection* connection = block != nullptr ? block->connection : nullptr;
    if (connection == nullptr || connection->dmiHandle.load() == 0 || connection->browseCache.load() == 0 ||
        connection->internalDatabase.load() == 0) {
        return kDteSuccess;
    }
    const DteHandle database = connection->internalDatabase.load();
    if (!holdsComponent(database, block->componentId)) {
        return dte_sp_status::kNotInDatabase;
    }
    for (DmiId groupId : groupsOf(database, block->componentId)) {
        scanGroup(database, connection->dmiHandle.load(), block->componentId, groupId);
    }
    return kDteSuccess;
}
