// The browse cache's records as the scan makes and inserts them, through the database's own
// record operations. An insert takes the record in every case: it stays in the cache when added
// and is freed with everything it holds otherwise.
#pragma once

#include <cstdint>

#include "database/db_inserts.h"
#include "database/db_records.h"

// New records with every field as a new record has it, except that an attribute's row-value
// list is made when a value is first stored (DteDbSetRowValue); null when out of memory.
DteComponentRecord* DteNewCacheComponent();
DteGroupRecord* DteNewCacheGroup();
DteAttributeRecord* DteNewCacheAttribute();

enum class DteCacheInsert {
    Added,       // in the cache, in ascending id order
    Duplicate,   // the cache already holds that id (freed)
    ParentGone,  // the component or group it belongs to is no longer in the cache (freed)
    Failed,      // any other failure (freed)
};
// Each insert goes through a page of the cache (database/db_inserts.h), made for one reply of
// the Service Provider: the page holds the cache's write guard, so its parent stays while it lives.
DteCacheInsert DteCacheInsertComponent(DteDbComponentInserts& page, DteComponentRecord* record);
DteCacheInsert DteCacheInsertGroup(DteDbGroupInserts& page, DteGroupRecord* record);
DteCacheInsert DteCacheInsertAttribute(DteDbAttributeInserts& page, DteAttributeRecord* record);

// Sets (or with `add`, raises) a cached component's group count; nothing when it is gone.
void DteCacheCountGroups(DteHandle cache, DmiId componentId, std::uint32_t count, bool add);

// Takes the component out of the cache and frees it with everything it holds, once no reader
// or scan step holds it; 1 when it was there.
std::uint16_t DteCacheRemoveComponent(DteHandle cache, DmiId componentId);
// The same for one group of a cached component (its group count goes down by one); 1 when it
// was there.
std::uint16_t DteCacheRemoveGroup(DteHandle cache, DmiId componentId, DmiId groupId);
