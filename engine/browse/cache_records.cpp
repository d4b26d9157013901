// The browse cache's records through the database's record operations and its write guard.
#include "browse/cache_records.h"

#include <new>

#include "database/database.h"
#include "pool/handle_table.h"

using namespace dte_status;

namespace {

// What an insert's status means for the scan.
DteCacheInsert outcome(DteStatus status, DteStatus duplicate)
{
    if (status == kDteSuccess) {
        return DteCacheInsert::Added;
    }
    if (status == duplicate) {
        return DteCacheInsert::Duplicate;
    }
    return status == kComponentNotFound || status == kGroupNotFound ? DteCacheInsert::ParentGone
                                                                    : DteCacheInsert::Failed;
}

}  // namespace

DteComponentRecord* DteNewCacheComponent() { return DteNewComponentRecord(); }
DteGroupRecord* DteNewCacheGroup() { return DteNewGroupRecord(); }
// A cache attribute's row-value list is made with its first value (most never hold one).
DteAttributeRecord* DteNewCacheAttribute() { return new (std::nothrow) DteAttributeRecord; }

DteCacheInsert DteCacheInsertComponent(DteDbComponentInserts& page, DteComponentRecord* record)
{
    const DteCacheInsert result = outcome(page.insert(record), kDuplicateComponent);
    if (result != DteCacheInsert::Added) {
        DteDeleteComponentRecord(record);
    }
    return result;
}

DteCacheInsert DteCacheInsertGroup(DteDbGroupInserts& page, DteGroupRecord* record)
{
    const DteCacheInsert result = outcome(page.insert(record), kDuplicateGroup);
    if (result != DteCacheInsert::Added) {
        DteDeleteGroupRecord(record);
    }
    return result;
}

DteCacheInsert DteCacheInsertAttribute(DteDbAttributeInserts& page, DteAttributeRecord* record)
{
    const DteCacheInsert result = outcome(page.insert(record), kDuplicateAttribute);
    if (result != DteCacheInsert::Added) {
        DteDeleteAttributeRecord(record);
    }
    return result;
}

void DteCacheCountGroups(DteHandle cache, DmiId componentId, std::uint32_t count, bool add)
{
    DteDbWriteGuard guard(cache);
    if (DteComponentRecord* component = guard.held() ? DteDbComponent(cache, componentId) : nullptr) {
        component->groupCount = add ? component->groupCount + count : count;
    }
}

std::uint16_t DteCacheRemoveComponent(DteHandle cache, DmiId componentId)
{
    // Readers and the scan's steps hold the cache's read or write guard while they hold one of
    // its records, so the record is taken out and freed only when none holds it.
    DteDbWriteGuard guard(cache);
    DteComponentRecord* taken = guard.held() ? DteDbComponent(cache, componentId) : nullptr;
    if (taken == nullptr || DteHandleRemove(cache, componentId) != kDteSuccess) {
        return 0;
    }
    DteDeleteComponentRecord(taken);
    return 1;
}

std::uint16_t DteCacheRemoveGroup(DteHandle cache, DmiId componentId, DmiId groupId)
{
    DteDbWriteGuard guard(cache);
    DteComponentRecord* component = guard.held() ? DteDbComponent(cache, componentId) : nullptr;
    DteGroupRecord* taken = component != nullptr ? DteDbGroup(component, groupId) : nullptr;
    if (taken == nullptr || DteHandleRemove(component->groups, groupId) != kDteSuccess) {
        return 0;
    }
    DteDeleteGroupRecord(taken);
    if (component->groupCount > 0) {
        component->groupCount -= 1;
    }
    return 1;
}
