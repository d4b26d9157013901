// The browse readers: info records from a connection's browse cache, each read after the scan
// has passed the level it reads, each answer in a buffer of its kind (module state below).
#include "browse/scan_control.h"
#include "connections/connection.h"
#include "engine/dte_browse.h"
#include "platform/timing.h"
#include "queries/db_walk.h"
#include "queries/info_records.h"
#include "queries/query_path.h"

using namespace dte_scan_state;

namespace {

// A record that is not found also gives a null answer but leaves the block's status alone, so this
// code marks only a record that was found and could not be made.
constexpr DteStatus kNoMemory = 0x60000703;

// One slot per kind for the whole process, not per block or connection: reading a component for
// one block ends the life of the component record handed out for another, while the group and
// attribute slots stay as they are.
struct BrowseBuffers {
    DteComponentInfo* component = nullptr;
    DteGroupInfo* group = nullptr;
    DteAttributeInfo* attribute = nullptr;
};

BrowseBuffers& buffers()
{
    static BrowseBuffers kept;
    return kept;
}

// The slot owns its record. It is null before the first read and after a clearing, and free is
// still called then, so each free function passed in must accept null.
template <typename Info, typename Free>
const Info* keep(Info*& slot, Info* next, Free free)
{
    free(slot);
    slot = next;
    return next;
}

// The cache of the block's connection once the scan has passed the level; null without a
// connection (the readers then answer nothing and leave the status).
DteHandle cacheAfter(const DteRequestBlock* block, std::uint32_t level)
{
    if (block == nullptr || block->connection == nullptr) {
        return 0;
    }
    // The wait comes before the load, so the handle returned is the one the connection holds after
    // the scan's progress, not one read earlier. It may still be 0, which the readers treat as
    // nothing to read.
    DteWaitForScanLevel(*block->connection, level, platform::timing().pollMs);
    return block->connection->browseCache.load();
}

// The info record made, or (status 0x60000703) null when there was no memory for it.
template <typename Info>
Info* madeOrNoMemory(DteRequestBlock& block, Info* info)
{
    block.status = info != nullptr ? kDteSuccess : kNoMemory;
    // Set even when the making failed. The readers store the found id first, so a Next from
    // component 2 that finds 5 leaves both componentId and cursorKey at 5.
    block.cursorKey = block.componentId;
    return info;
}

// First ignores the block's componentId, Next starts after it and any other pick looks it up
// exactly. The found id is written back, so repeated Next calls on one block walk the components.
DteComponentInfo* readComponent(DteRequestBlock* block, DteQueryPick pick)
{
    const DteHandle cache = cacheAfter(block, kComponents);
    if (cache == 0) {
        return nullptr;
    }
    DteDbRead read(cache);
    const DteComponentRecord* c = pick == DteQueryPick::First  ? read.firstComponent(false)
                                  : pick == DteQueryPick::Next ? read.componentAfter(block->componentId, false)
                                                               : read.component(block->componentId);
    // Leaving here keeps the block's id, cursorKey and status as they were before the read.
    if (c == nullptr) {
        return nullptr;
    }
    block->componentId = c->id;
    return madeOrNoMemory(*block, DteMakeBrowseComponentInfo(*c));
}

// Stays within the block's component: Next after its last group answers null and does not go on to
// another component.
DteGroupInfo* readGroup(DteRequestBlock* block, DteQueryPick pick)
{
    const DteHandle cache = cacheAfter(block, kGroups);
    if (cache == 0) {
        return nullptr;
    }
    DteDbRead read(cache);
    const DteComponentRecord* c = read.component(block->componentId);
    const DteGroupRecord* g = c == nullptr                      ? nullptr
                              : pick == DteQueryPick::First     ? DteDbRead::firstGroup(*c)
                              : pick == DteQueryPick::Next      ? DteDbRead::groupAfter(*c, block->groupId)
                                                                : DteDbRead::group(*c, block->groupId);
    // Covers both a missing component and a missing group.
    if (g == nullptr) {
        return nullptr;
    }
    block->groupId = g->id;
    return madeOrNoMemory(*block, DteMakeBrowseGroupInfo(block->componentId, *g));
}

// Needs componentId and groupId to name existing records, even for First. With component 1, group
// 2 and attribute 3, a Next that finds 7 sets attributeId to 7 and cursorKey to 1.
DteAttributeInfo* readAttribute(DteRequestBlock* block, DteQueryPick pick)
{
    const DteHandle cache = cacheAfter(block, kAttributes);
    if (cache == 0) {
        return nullptr;
    }
    DteDbRead read(cache);
    const DteComponentRecord* c = read.component(block->componentId);
    const DteGroupRecord* g = c != nullptr ? DteDbRead::group(*c, block->groupId) : nullptr;
    const DteAttributeRecord* a = g == nullptr                  ? nullptr
                                  : pick == DteQueryPick::First ? DteDbRead::firstAttribute(*g)
                                  : pick == DteQueryPick::Next  ? DteDbRead::attributeAfter(*g, block->attributeId)
                                                                : DteDbRead::attribute(*g, block->attributeId);
    if (a == nullptr) {
        return nullptr;
    }
    block->attributeId = a->id;
    return madeOrNoMemory(*block, DteMakeBrowseAttributeInfo(block->componentId, block->groupId, *a));
}

// Each read frees the previous answer of its kind first.
const DteComponentInfo* components(DteRequestBlock* block, DteQueryPick pick)
{
    // The read below runs as an argument, before keep's own free, so without this step the old
    // record would still be held while the new one is made. The cast lets the template deduce
    // Info, which a bare nullptr would not.
    keep(buffers().component, static_cast<DteComponentInfo*>(nullptr), DteFreeComponentInfo);
    return keep(buffers().component, readComponent(block, pick), DteFreeComponentInfo);
}

const DteGroupInfo* groups(DteRequestBlock* block, DteQueryPick pick)
{
    keep(buffers().group, static_cast<DteGroupInfo*>(nullptr), DteFreeGroupInfo);
    return keep(buffers().group, readGroup(block, pick), DteFreeGroupInfo);
}

const DteAttributeInfo* attributes(DteRequestBlock* block, DteQueryPick pick)
{
    keep(buffers().attribute, static_cast<DteAttributeInfo*>(nullptr), DteFreeAttributeInfo);
    return keep(buffers().attribute, readAttribute(block, pick), DteFreeAttributeInfo);
}

}  // namespace

// The answer stays owned by the slot: callers must not free it, and it lasts until the next
// component read or DteFreeBrowseBuffers.
const DteComponentInfo* DteBrowseFirstComponent(DteRequestBlock* block) { return components(block, DteQueryPick::First); }
const DteComponentInfo* DteBrowseNextComponent(DteRequestBlock* block) { return components(block, DteQueryPick::Next); }
const DteComponentInfo* DteBrowseFindComponent(DteRequestBlock* block) { return components(block, DteQueryPick::Find); }
const DteGroupInfo* DteBrowseFirstGroup(DteRequestBlock* block) { return groups(block, DteQueryPick::First); }
const DteGroupInfo* DteBrowseNextGroup(DteRequestBlock* block) { return groups(block, DteQueryPick::Next); }
const DteGroupInfo* DteBrowseFindGroup(DteRequestBlock* block) { return groups(block, DteQueryPick::Find); }
const DteAttributeInfo* DteBrowseFirstAttribute(DteRequestBlock* block) { return attributes(block, DteQueryPick::First); }
const DteAttributeInfo* DteBrowseNextAttribute(DteRequestBlock* block) { return attributes(block, DteQueryPick::Next); }
const DteAttributeInfo* DteBrowseFindAttribute(DteRequestBlock* block) { return attributes(block, DteQueryPick::Find); }

// A null block makes each reader answer null before any wait or cache access, so the slots are
// freed and left null, the pick does not matter, and later reads can fill them again.
void DteFreeBrowseBuffers()
{
    components(nullptr, DteQueryPick::Find);
    groups(nullptr, DteQueryPick::Find);
    attributes(nullptr, DteQueryPick::Find);
}
