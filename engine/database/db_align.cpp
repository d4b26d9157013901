// Alignment of internal component ids with the Service Provider's: an internal component that is
// not installed takes the id of the first browse-cache component of the same name and group
// count whose id no other internal component has; the rest get the ids after the largest.
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "connections/connection.h"
#include "database/database.h"
#include "engine/dte_handle.h"
#include "pool/handle_table.h"

using namespace dte_status;

namespace {

// What the alignment needs of one browse-cache component, copied so that no two databases are
// locked at once.
struct CacheEntry {
    DmiId id = 0;
    std::uint32_t groupCount = 0;
    bool hasName = false;
    std::string name;  // the name's bytes, its size included
};

std::string bytesOf(const DmiString& s)
{
    return s.body != nullptr ? std::string(s.body, s.size) : std::string(s.size, '\0');
}

bool sameName(const CacheEntry& entry, const DmiString* name)
{
    if (name == nullptr || !entry.hasName) {
        return name == nullptr && !entry.hasName;
    }
    return entry.name.size() == name->size && entry.name == bytesOf(*name);
}

// The cache's components in cache order; throws std::bad_alloc.
std::vector<CacheEntry> snapshotCache(DteHandle cache)
{
    std::vector<CacheEntry> entries;
    DteDbReadGuard guard(cache);
    if (const std::shared_ptr<DteKeyedList> list = DteLookupHandle(cache)) {
        list->forEach([&](const DteListCell& cell) {
            const auto* record = static_cast<const DteComponentRecord*>(cell.data);
            if (record == nullptr) {
                return;
            }
            CacheEntry entry;
            entry.id = record->id;
            entry.groupCount = record->groupCount;
            entry.hasName = record->name != nullptr;
            if (entry.hasName) {
                entry.name = bytesOf(*record->name);
            }
            entries.push_back(std::move(entry));
        });
    }
    return entries;
}

void setFact(DteCommandFlags& flags, int word, std::uint32_t value) { flags.words[word] = value; }

// Word 22 on a component and every group and attribute in it.
void markFollows(const DteComponentRecord& component, std::uint32_t value)
{
    const std::shared_ptr<DteKeyedList> groups = DteLookupHandle(component.groups);
    if (!groups) {
        return;
    }
    groups->forEach([value](const DteListCell& cell) {
        auto* group = static_cast<DteGroupRecord*>(cell.data);
        if (group == nullptr) {
            return;
        }
        setFact(group->flags, dte_fact::kComponentFollows, value);
        if (const std::shared_ptr<DteKeyedList> attributes = DteLookupHandle(group->attributes)) {
            attributes->forEach([value](const DteListCell& a) {
                if (a.data != nullptr) {
                    setFact(static_cast<DteAttributeRecord*>(a.data)->flags, dte_fact::kComponentFollows, value);
                }
            });
        }
    });
}

// Word 22 := 1 on every component but the last and in all they hold; the last one's := 2.
void markFollowers(DteKeyedList& database)
{
    DteComponentRecord* previous = nullptr;
    const auto mark = [](DteComponentRecord& component, std::uint32_t value) {
        setFact(component.flags, dte_fact::kComponentFollows, value);
        markFollows(component, value);
    };
    database.forEach([&](const DteListCell& cell) {
        if (cell.data == nullptr) {
            return;
        }
        if (previous != nullptr) {
            mark(*previous, kDteFactHolds);
        }
        previous = static_cast<DteComponentRecord*>(cell.data);
    });
    if (previous != nullptr) {
        mark(*previous, kDteFactNotEstablished);
    }
}

// Steps 1 to 6 under the internal database's write guard; the cache ids that were matched go to
// `matched`. Throws std::bad_alloc before any id changes.
DteStatus alignInternal(DteHandle internal, const std::vector<CacheEntry>& cache, std::vector<DmiId>& matched)
{
    DteDbWriteGuard guard(internal);
    const std::shared_ptr<DteKeyedList> list = DteLookupHandle(internal);
    if (!list) {
        return kNotADatabase;
    }
    std::unordered_set<DmiId> taken;
    std::vector<DteComponentRecord*> records;
    list->forEach([&](const DteListCell& cell) {
        auto* record = static_cast<DteComponentRecord*>(cell.data);
        if (record == nullptr) {
            return;
        }
        records.push_back(record);
        if (record->installed != 0 && record->id != 0) {
            taken.insert(record->id);
        }
    });
    matched.reserve(records.size());
    taken.reserve(taken.size() + records.size());

    DteHandleRenumberKeys(internal);
    DteDbClearUninstalledIds(internal);
    for (DteComponentRecord* record : records) {
        if (record->id != 0) {
            continue;
        }
        for (const CacheEntry& entry : cache) {
            if (entry.groupCount == record->groupCount && sameName(entry, record->name) && taken.count(entry.id) == 0) {
                record->id = entry.id;
                record->installed = 1;
                taken.insert(entry.id);
                matched.push_back(entry.id);
                break;
            }
        }
    }
    DteDbNumberMissingIds(internal);
    DteDbKeyByComponentId(internal);
    const DteStatus sorted = DteHandleSortByKey(internal);
    markFollowers(*list);
    return sorted;
}

}  // namespace

DteStatus DteDbAlignComponentIds(DteConnection* connection)
{
    if (connection == nullptr) {
        return kNotADatabase;
    }
    const DteHandle internal = connection->internalDatabase.load();
    if (DteGetHandleType(internal) != dte_handle_type::kDatabase) {
        return kNotADatabase;
    }
    const DteHandle cache = connection->browseCache.load();
    std::vector<DmiId> matched;
    DteStatus status = kDteSuccess;
    try {
        status = alignInternal(internal, snapshotCache(cache), matched);
    } catch (const std::bad_alloc&) {
        return kDteMallocFailed;
    }
    DteDbWriteGuard guard(cache);
    for (DmiId id : matched) {
        if (DteComponentRecord* record = DteDbComponent(cache, id)) {
            record->installed = 1;
        }
    }
    return status;
}
