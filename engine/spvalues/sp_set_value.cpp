// Setting one attribute's value in one row of the Service Provider for the browse detail form;
// a successful set also goes into the internal database when it holds the same component.
#include <atomic>

#include "commands/dmi2_attribute_commands.h"
#include "connections/connection.h"
#include "database/database.h"
#include "dmi/dmistruct.h"
#include "engine/dte_queries.h"
#include "engine/dte_sp_values.h"
#include "queries/query_path.h"
#include "run/request_block.h"
#include "spvalues/sp_values.h"

namespace {

// One set at a time on the window thread: a set started while one runs (from within it) is
// refused.
std::atomic<bool>& setting()
{
    static std::atomic<bool> flag{false};
    return flag;
}

struct SetScope {
    SetScope() : refused(setting().exchange(true)) {}
    ~SetScope()
    {
        if (!refused) {
            setting().store(false);
        }
    }
    const bool refused;
};

// True when the internal database holds the component under the same id and name as the
// Service Provider's (the browse cache's).
bool internalHolds(const DteConnection& connection, DmiId componentId)
{
    DmiString* cacheName = nullptr;
    {
        const DteHandle cache = connection.browseCache.load();
        DteDbReadGuard guard(cache);
        const DteComponentRecord* c = DteDbComponent(cache, componentId);
        if (c == nullptr || DteCopyDmiString(&cacheName, c->name) == 0) {
            return false;
        }
    }
    const DteHandle internal = connection.internalDatabase.load();
    DteDbReadGuard guard(internal);
    const DteComponentRecord* c = DteDbComponent(internal, componentId);
    const bool same = c != nullptr && DteEqualDmiStrings(c->name, cacheName) != 0;
    DteFreeDmiString(cacheName);
    return same;
}

DteStatus finish(DteRequestBlock* block, DteStatus status)
{
    if (block != nullptr) {
        block->status = status;
    }
    return status;
}

}  // namespace

DteStatus DteSpSetAttribute(DteRequestBlock* block, const DteValueRecord* value)
{
    const SetScope scope;
    if (scope.refused) {
        return finish(block, dte_sp_status::kSetInProgress);
    }
    if (block == nullptr || value == nullptr || value->value == nullptr) {
        return finish(block, dte_sp_status::kBadRequest);
    }
    const std::uint32_t row = DteStepRow(*block);
    const DteConnection* connection = block->connection;
    if (connection == nullptr) {
        return finish(block, dte_sp_status::kBadRequest);
    }
    const bool mirror = internalHolds(*connection, block->componentId);
    std::uint32_t type = 0;
    std::uint32_t keyCount = 0;
    if (const DteStatus missing = DteSpCacheAttribute(*connection, *block, type, keyCount); missing != kDteSuccess) {
        return finish(block, missing);
    }
    DteRequestBlock request;
    DteSpRequestFor(*connection, *block, row, row, keyCount, request);
    request.setMode = DMI_SET;
    DmiDataUnion* copy = nullptr;
    DteStatus status = dte_sp_status::kBadRequest;
    if (DteStoreDataUnion(&copy, *value->value)) {
        const Dmi2SetAttributeCmd set(&request, copy);
        status = set.status;
    }
    DteFreeDataUnion(copy, 1);
    DteFreeRequestBlock(&request, kDteFreeAllMembers);
    finish(block, status);
    if (mirror && status == kDteSuccess) {
        // The internal database's same row: DteDbSetAttributeValue steps the row on again.
        block->row = row - 1;
        status = DteDbSetAttributeValue(block, value);
    }
    return status;
}
