// The internal database's readers for the windows: the first, next and named component, group
// and attribute, each as an info record in its engine buffer.
#include "engine/dte_queries.h"
#include "queries/db_walk.h"
#include "queries/info_records.h"
#include "queries/query_buffers.h"
#include "queries/query_path.h"

using namespace dte_query_status;

namespace {

// The component the group and attribute readers work in: null (with the block's status set, or
// left as it was for a component that mode 1 hides) when there is none.
const DteComponentRecord* componentFor(DteRequestBlock& block, const DteDbRead& db)
{
    if (block.componentId == 0) {
        block.status = kComponentIdZero;
        return nullptr;
    }
    const DteComponentRecord* component = db.component(block.componentId);
    if (component == nullptr) {
        block.status = kComponentNotFound;
        return nullptr;
    }
    return DteHiddenByMode(block, *component) ? nullptr : component;
}

DteComponentInfo* readComponent(DteRequestBlock& block, const DteDbRead& db, DteQueryPick pick)
{
    const bool installedOnly = block.mode == kDteInstalledOnlyMode;
    const DteComponentRecord* component = pick == DteQueryPick::First  ? db.firstComponent(installedOnly)
                                          : pick == DteQueryPick::Next ? db.componentAfter(block.cursorKey, installedOnly)
                                                                       : db.component(block.componentId);
    if (component == nullptr) {
        block.status = kComponentNotFound;
        return nullptr;
    }
    if (pick == DteQueryPick::Find && DteHiddenByMode(block, *component)) {
        return nullptr;
    }
    bool classesCut = false;
    DteComponentInfo* info = DteMakeComponentInfo(*component, classesCut);
    if (info == nullptr) {
        block.status = kDteSuccess;
        return nullptr;
    }
    block.status = classesCut ? kComponentNotFound : kDteSuccess;
    block.componentId = component->id;
    block.cursorKey = component->id;
    return info;
}

DteGroupInfo* readGroup(DteRequestBlock& block, const DteDbRead& db, DteQueryPick pick)
{
    const DteComponentRecord* component = componentFor(block, db);
    if (component == nullptr) {
        return nullptr;
    }
    const DteGroupRecord* group = pick == DteQueryPick::First  ? DteDbRead::firstGroup(*component)
                                  : pick == DteQueryPick::Next ? DteDbRead::groupAfter(*component, block.cursorKey)
                                                               : DteDbRead::group(*component, block.groupId);
    if (group == nullptr) {
        block.status = kGroupNotFound;
        return nullptr;
    }
    DteGroupInfo* info = DteMakeGroupInfo(component->id, *group);
    if (info == nullptr) {
        block.status = kComponentNotFound;
        return nullptr;
    }
    block.status = kDteSuccess;
    block.componentId = component->id;
    block.groupId = group->id;
    block.cursorKey = group->id;
    return info;
}

DteAttributeInfo* readAttribute(DteRequestBlock& block, const DteDbRead& db, DteQueryPick pick)
{
    const DteComponentRecord* component = componentFor(block, db);
    if (component == nullptr) {
        return nullptr;
    }
    const DteGroupRecord* group = DteDbRead::group(*component, block.groupId);
    if (group == nullptr) {
        block.status = kGroupNotFound;
        return nullptr;
    }
    const DteAttributeRecord* attribute =
        pick == DteQueryPick::First  ? DteDbRead::firstAttribute(*group)
        : pick == DteQueryPick::Next ? DteDbRead::attributeAfter(*group, block.cursorKey)
                                     : DteDbRead::attribute(*group, block.attributeId);
    if (attribute == nullptr) {
        block.status = kAttributeNotFound;
        return nullptr;
    }
    DteAttributeInfo* info = DteMakeAttributeInfo(component->id, group->id, *attribute);
    if (info == nullptr) {
        block.status = kGroupNotFound;
        return nullptr;
    }
    block.status = kDteSuccess;
    block.componentId = component->id;
    block.groupId = group->id;
    block.attributeId = attribute->id;
    block.cursorKey = attribute->id;
    return info;
}

// Each reader frees its buffer's answer first, then reads.
const DteComponentInfo* components(DteRequestBlock* block, DteQueryPick pick)
{
    DteKeepComponentInfo(nullptr);
    return DteKeepComponentInfo(DteWithDatabase(block, [&](const DteDbRead& db) { return readComponent(*block, db, pick); }));
}

const DteGroupInfo* groups(DteRequestBlock* block, DteQueryPick pick)
{
    DteKeepGroupInfo(nullptr);
    return DteKeepGroupInfo(DteWithDatabase(block, [&](const DteDbRead& db) { return readGroup(*block, db, pick); }));
}

const DteAttributeInfo* attributes(DteRequestBlock* block, DteQueryPick pick)
{
    DteKeepAttributeInfo(nullptr);
    return DteKeepAttributeInfo(DteWithDatabase(block, [&](const DteDbRead& db) { return readAttribute(*block, db, pick); }));
}

}  // namespace

const DteComponentInfo* DteDbFirstComponent(DteRequestBlock* block) { return components(block, DteQueryPick::First); }
const DteComponentInfo* DteDbNextComponent(DteRequestBlock* block) { return components(block, DteQueryPick::Next); }
const DteComponentInfo* DteDbFindComponent(DteRequestBlock* block) { return components(block, DteQueryPick::Find); }
const DteGroupInfo* DteDbFirstGroup(DteRequestBlock* block) { return groups(block, DteQueryPick::First); }
const DteGroupInfo* DteDbNextGroup(DteRequestBlock* block) { return groups(block, DteQueryPick::Next); }
const DteGroupInfo* DteDbFindGroup(DteRequestBlock* block) { return groups(block, DteQueryPick::Find); }
const DteAttributeInfo* DteDbFirstAttribute(DteRequestBlock* block) { return attributes(block, DteQueryPick::First); }
const DteAttributeInfo* DteDbNextAttribute(DteRequestBlock* block) { return attributes(block, DteQueryPick::Next); }
const DteAttributeInfo* DteDbFindAttribute(DteRequestBlock* block) { return attributes(block, DteQueryPick::Find); }
