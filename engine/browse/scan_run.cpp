// The browse scan of one connection, run by an executor: it lists the Service Provider's
// components, then each component's groups, then each group's attributes into the connection's
// browse cache, one level per state:
//
//   256 not started --> 257 starting --> 512 components --> 768 groups --> 1024 attributes
//        |                 |  no handle or no cache            |               |
//        |                 +------------------------------> 3840 complete <----+ done
//        |                                                     ^
//   any listing level --SP error, failed insert--> 3584 failed-+
//   3840 --> 3841 done: the scan ends (a rescan enters again at 512)
//
// Each transition moves the state only from the level it ends, so a state set from outside
// (a rescan's 512, a stop's 3840, a disconnect's 3584) is never overwritten: every listing loop
// tests the state on each pass and leaves its level as soon as it changed. One request block and
// one command object per level serve the whole run; every request asks for pragma and
// description with a maximum count of 0, and continues with request mode Next after the last id
// only while the Service Provider answers "More Data Available".
#include <vector>

#include "browse/cache_records.h"
#include "browse/scan_control.h"
#include "commands/dmi2_list_commands.h"
#include "connections/connection.h"
#include "database/db_lock.h"
#include "pool/thread_pool.h"
#include "queries/db_walk.h"
#include "run/request_block.h"

using namespace dte_scan_state;

namespace {

constexpr DteStatus kNoCache = 0x60000606;
constexpr std::uint32_t kFirst = 1;
constexpr std::uint32_t kNext = 2;

// Reply statuses that let listing go on: success, more data, and the lists without
// descriptions (265) or pragmas (270).
bool tolerated(DmiErrorStatus status) { return status == 0 || status == 1 || status == 2 || status == 265 || status == 270; }

// Snapshots of ids, taken under the cache's lock, so that no record is held across a DMI call.
std::vector<DmiId> componentIds(DteHandle cache)
{
    std::vector<DmiId> ids;
    DteDbRead(cache).forEachComponent([&](const DteComponentRecord& c) { ids.push_back(c.id); });
    return ids;
}

std::vector<DmiId> groupIds(DteHandle cache, DmiId componentId)
{
    std::vector<DmiId> ids;
    DteDbRead read(cache);
    if (const DteComponentRecord* c = read.component(componentId)) {
        DteDbRead::forEachGroup(*c, [&](const DteGroupRecord& g) { ids.push_back(g.id); });
    }
    return ids;
}

class BrowseScan {
public:
    explicit BrowseScan(DteConnection& connection) : c_(connection)
    {
        block_.getPragma = 1;
        block_.getDescription = 1;
        block_.maxCount = 0;
    }
    ~BrowseScan() { DteFreeRequestBlock(&block_, kDteFreeAllMembers); }
    BrowseScan(const BrowseScan&) = delete;
    BrowseScan& operator=(const BrowseScan&) = delete;

    // Runs the states until the scan is done.
    void run();

private:
    // How one page of a level went.
    enum class Page { More, Last, Left };

    bool at(std::uint32_t level) const { return c_.scanState.load() == level && c_.open.load() != 0; }
    void fail(std::uint32_t level) { DteMoveScanState(c_, level, kFailed); }

    void begin();
    void listComponents();
    void listGroups();
    void listAttributes();
    // Asks the next page of the level after `lastId` when the reply said "More Data Available"
    // (and its ids still ascend); false at the level's end.
    bool nextPage(DmiErrorStatus status, std::uint32_t count, DmiId lastId, DmiId& after);
    Page componentPage();
    Page groupPage(DmiId componentId);
    Page attributePage(DmiId componentId, DmiId groupId);

    DteConnection& c_;
    DteHandle cache_ = 0;
    DteRequestBlock block_;
    Dmi2ListComponentsCmd components_;
    Dmi2ListGroupsCmd groups_;
    Dmi2ListAttributesCmd attributes_;
};

void BrowseScan::run()
{
    for (;;) {
        const std::uint32_t state = c_.scanState.load();
        if (c_.open.load() == 0 && DteScanWanted(state)) {
            // The connection closes: what is left of the scan fails (the disconnect says so too).
            DteMoveScanState(c_, state, kFailed);
            continue;
        }
        switch (state) {
        case kNotStarted: begin(); break;
        case kComponents: listComponents(); break;
        case kGroups: listGroups(); break;
        case kAttributes: listAttributes(); break;
        case kFailed: DteMoveScanState(c_, kFailed, kComplete); break;
        case kComplete: DteMoveScanState(c_, kComplete, kDone); break;
        case kDone: return;
        default: DteMoveScanState(c_, state, kComplete); break;
        }
    }
}

// 256: a new cache for the connection (its first scan), then the components.
void BrowseScan::begin()
{
    if (!DteMoveScanState(c_, kNotStarted, kStarting)) {
        return;
    }
    if (c_.dmiHandle.load() == 0) {
        DteMoveScanState(c_, kStarting, kComplete);
        return;
    }
    if (c_.browseCache.load() == 0) {
        const DteHandle made = DteCreateDatabase();
        DteHandle none = 0;
        if (made == 0) {
            c_.status.store(kNoCache);
            DteMoveScanState(c_, kStarting, kComplete);
            return;
        }
        if (!c_.browseCache.compare_exchange_strong(none, made)) {
            DteDestroyDatabaseLocked(made);
        }
    }
    DteMoveScanState(c_, kStarting, kComponents);
}

bool BrowseScan::nextPage(DmiErrorStatus status, std::uint32_t count, DmiId lastId, DmiId& after)
{
    constexpr DmiErrorStatus kMoreData = 1;
    const DmiId previous = block_.requestMode == kNext ? after : 0;
    if (status != kMoreData || count == 0 || lastId <= previous) {
        return false;
    }
    block_.requestMode = kNext;
    after = lastId;
    return true;
}

BrowseScan::Page BrowseScan::componentPage()
{
    components_.Submit(&block_);
    if (!tolerated(components_.status)) {
        fail(kComponents);
        return Page::Left;
    }
    // The page's inserts under one hold of the cache.
    DteDbComponentInserts page(cache_);
    for (std::uint32_t i = 0; i < components_.Count(); ++i) {
        if (!at(kComponents)) {
            return Page::Left;
        }
        DteComponentRecord* record = DteNewCacheComponent();
        if (record == nullptr) {
            fail(kComponents);
            return Page::Left;
        }
        components_.TakeAt(i, *record);
        const DteCacheInsert result = DteCacheInsertComponent(page, record);
        if (result != DteCacheInsert::Added && result != DteCacheInsert::Duplicate) {
            fail(kComponents);
            return Page::Left;
        }
    }
    return nextPage(components_.status, components_.Count(), components_.LastId(), block_.componentId) ? Page::More
                                                                                                      : Page::Last;
}

// 512: every component of the Service Provider; a rescan keeps what the cache holds.
void BrowseScan::listComponents()
{
    cache_ = c_.browseCache.load();
    block_.target = c_.dmiHandle.load();
    if (block_.target == 0 || cache_ == 0) {
        if (cache_ == 0) {
            c_.status.store(kNoCache);
        }
        fail(kComponents);
        return;
    }
    block_.requestMode = kFirst;
    block_.componentId = 1;
    Page page = Page::More;
    while (page == Page::More && at(kComponents)) {
        page = componentPage();
    }
    if (page == Page::Last) {
        DteMoveScanState(c_, kComponents, kGroups);
    }
}

BrowseScan::Page BrowseScan::groupPage(DmiId componentId)
{
    groups_.Submit(&block_);
    if (!tolerated(groups_.status)) {
        fail(kGroups);
        return Page::Left;
    }
    DteCacheCountGroups(cache_, componentId, groups_.Count(), true);
    // The page's inserts under one hold of the cache, so the component stays while they run.
    DteDbGroupInserts page(cache_, componentId);
    for (std::uint32_t i = 0; i < groups_.Count(); ++i) {
        if (!at(kGroups)) {
            return Page::Left;
        }
        DteGroupRecord* record = DteNewCacheGroup();
        if (record == nullptr) {
            fail(kGroups);
            return Page::Left;
        }
        groups_.TakeAt(i, *record);
        switch (DteCacheInsertGroup(page, record)) {
        case DteCacheInsert::Added:
        case DteCacheInsert::Duplicate: break;
        case DteCacheInsert::ParentGone: return Page::Last;  // the component was taken out meanwhile
        case DteCacheInsert::Failed: fail(kGroups); return Page::Left;
        }
    }
    return nextPage(groups_.status, groups_.Count(), groups_.LastId(), block_.groupId) ? Page::More : Page::Last;
}

// 768: the groups of each cached component, in cache order.
void BrowseScan::listGroups()
{
    for (DmiId componentId : componentIds(cache_)) {
        if (!at(kGroups)) {
            return;
        }
        DteCacheCountGroups(cache_, componentId, 0, false);
        block_.componentId = componentId;
        block_.requestMode = kFirst;
        block_.groupId = 1;
        Page page = Page::More;
        while (page == Page::More && at(kGroups)) {
            page = groupPage(componentId);
        }
        if (page == Page::Left) {
            return;
        }
    }
    DteMoveScanState(c_, kGroups, kAttributes);
}

BrowseScan::Page BrowseScan::attributePage(DmiId componentId, DmiId groupId)
{
    attributes_.Submit(&block_);
    if (!tolerated(attributes_.status)) {
        fail(kAttributes);
        return Page::Left;
    }
    // The page's inserts under one hold of the cache, so the group stays while they run.
    DteDbAttributeInserts page(cache_, componentId, groupId);
    for (std::uint32_t i = 0; i < attributes_.Count(); ++i) {
        if (!at(kAttributes)) {
            return Page::Left;
        }
        DteAttributeRecord* record = DteNewCacheAttribute();
        if (record == nullptr) {
            fail(kAttributes);
            return Page::Left;
        }
        attributes_.TakeAt(i, *record);
        switch (DteCacheInsertAttribute(page, record)) {
        case DteCacheInsert::Added:
        case DteCacheInsert::Duplicate: break;
        case DteCacheInsert::ParentGone: return Page::Last;  // taken out meanwhile
        case DteCacheInsert::Failed: fail(kAttributes); return Page::Left;
        }
    }
    return nextPage(attributes_.status, attributes_.Count(), attributes_.LastId(), block_.attributeId) ? Page::More
                                                                                                      : Page::Last;
}

// 1024: the attributes of each cached group, in cache order.
void BrowseScan::listAttributes()
{
    for (DmiId componentId : componentIds(cache_)) {
        for (DmiId groupId : groupIds(cache_, componentId)) {
            if (!at(kAttributes)) {
                return;
            }
            block_.componentId = componentId;
            block_.groupId = groupId;
            block_.requestMode = kFirst;
            block_.attributeId = 0;
            Page page = Page::More;
            while (page == Page::More && at(kAttributes)) {
                page = attributePage(componentId, groupId);
            }
            if (page == Page::Left) {
                return;
            }
        }
    }
    DteMoveScanState(c_, kAttributes, kComplete);
}

}  // namespace

void DteRunBrowseScan(void* work)
{
    if (work == nullptr) {
        return;
    }
    auto& connection = *static_cast<DteConnection*>(work);
    do {
        try {
            BrowseScan(connection).run();
        } catch (const std::bad_alloc&) {
            // No memory for the scan's own lists: it ends, keeping what it listed.
            for (std::uint32_t state = connection.scanState.load();
                 state != kDone && !DteMoveScanState(connection, state, kDone); state = connection.scanState.load()) {
            }
        }
    } while (!DteEndBrowseScan(connection));
}
