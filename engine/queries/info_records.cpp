// Info records made from database records, and their freeing. Texts and arrays come from the C
// heap (std::free); the records themselves from new.
#include "queries/info_records.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "dmi/dmistruct.h"
#include "queries/db_walk.h"

namespace {

template <typename T>
T* allocCleared(std::uint32_t count)
{
    return count == 0 ? nullptr : static_cast<T*>(std::calloc(count, sizeof(T)));
}

// The access word as the windows see it: 4 for an unsupported attribute, else without the
// BIF's 0x10 bit.
std::uint32_t visibleAccess(std::uint32_t access)
{
    constexpr std::uint32_t kBifExtraBit = 0x10;
    return (access & kDteAccessUnsupported) != 0 ? 4 : access & ~kBifExtraBit;
}

// The texts of a component, group or attribute; false when one could not be copied.
template <typename Info, typename Record>
bool copyTexts(Info& info, const Record& record)
{
    bool failed = false;
    info.name = DteInfoText(record.name, failed);
    info.description = DteInfoText(record.description, failed);
    info.pragma = DteInfoText(record.pragma, failed);
    return !failed;
}

// The enumeration's values and names; false when out of memory.
bool copyEnumeration(DteAttributeInfo& info, const DteAttributeRecord& attribute)
{
    if (attribute.enumeration == nullptr || attribute.enumCount == 0) {
        return true;
    }
    info.enumeration = allocCleared<DteInfoEnumEntry>(attribute.enumCount);
    if (info.enumeration == nullptr) {
        return false;
    }
    info.enumCount = attribute.enumCount;
    bool failed = false;
    for (std::uint32_t i = 0; i < attribute.enumCount; ++i) {
        info.enumeration[i].value = attribute.enumeration[i].value;
        info.enumeration[i].name = DteInfoText(attribute.enumeration[i].name, failed);
    }
    return !failed;
}

// The key entries of a group: the ids, and with `types` each key attribute's data type.
bool copyKeys(DteGroupInfo& info, const DteGroupRecord& group, bool types)
{
    if (group.keyIds == nullptr || group.keyCount == 0) {
        return true;
    }
    info.keys = allocCleared<DteKeyEntry>(group.keyCount);
    if (info.keys == nullptr) {
        return false;
    }
    info.keyCount = group.keyCount;
    for (std::uint32_t i = 0; i < group.keyCount; ++i) {
        info.keys[i].attributeId = group.keyIds[i];
        if (types) {
            const DteAttributeRecord* key = DteDbRead::attribute(group, group.keyIds[i]);
            info.keys[i].type = key != nullptr ? key->type : 0;
        }
    }
    return true;
}

template <typename Info, typename Free>
Info* keepOrFree(Info* info, bool complete, Free free)
{
    if (!complete) {
        free(info);
        return nullptr;
    }
    return info;
}

}  // namespace

char* DteInfoText(const DmiString* string, bool& failed)
{
    char* text = nullptr;
    if (string != nullptr && DteDmiStringToText(&text, string) == 0) {
        failed = true;
    }
    return text;
}

DteComponentInfo* DteMakeBrowseComponentInfo(const DteComponentRecord& component)
{
    auto* info = new (std::nothrow) DteComponentInfo;
    if (info == nullptr) {
        return nullptr;
    }
    info->id = component.id;
    info->installed = component.installed;
    return keepOrFree(info, copyTexts(*info, component), DteFreeComponentInfo);
}

DteComponentInfo* DteMakeComponentInfo(const DteComponentRecord& component, bool& classesCut)
{
    DteComponentInfo* info = DteMakeBrowseComponentInfo(component);
    if (info == nullptr) {
        return nullptr;
    }
    std::vector<const DmiString*> classes;
    try {
        DteDbRead::forEachGroup(component, [&](const DteGroupRecord& g) { classes.push_back(g.className); });
    } catch (const std::bad_alloc&) {
        DteFreeComponentInfo(info);
        return nullptr;
    }
    info->classes = allocCleared<char*>(static_cast<std::uint32_t>(classes.size()));
    if (info->classes == nullptr && !classes.empty()) {
        classesCut = true;
        return info;
    }
    for (const DmiString* name : classes) {
        bool failed = false;
        char* text = DteInfoText(name, failed);
        if (failed) {
            classesCut = true;
            break;
        }
        info->classes[info->classCount++] = text;
    }
    return info;
}

DteGroupInfo* DteMakeBrowseGroupInfo(DmiId componentId, const DteGroupRecord& group)
{
    auto* info = new (std::nothrow) DteGroupInfo;
    if (info == nullptr) {
        return nullptr;
    }
    info->componentId = componentId;
    info->groupId = group.id;
    bool failed = false;
    info->className = DteInfoText(group.className, failed);
    const bool complete = copyTexts(*info, group) && !failed && copyKeys(*info, group, false);
    return keepOrFree(info, complete, DteFreeGroupInfo);
}

DteGroupInfo* DteMakeGroupInfo(DmiId componentId, const DteGroupRecord& group)
{
    auto* info = new (std::nothrow) DteGroupInfo;
    if (info == nullptr) {
        return nullptr;
    }
    info->componentId = componentId;
    info->groupId = group.id;
    info->attributeCount = group.attributeCount;
    info->rowCount = group.rowCount;
    info->flags = group.flags;
    bool failed = false;
    info->className = DteInfoText(group.className, failed);
    const bool complete = copyTexts(*info, group) && !failed && copyKeys(*info, group, true);
    return keepOrFree(info, complete, DteFreeGroupInfo);
}

DteAttributeInfo* DteMakeBrowseAttributeInfo(DmiId componentId, DmiId groupId, const DteAttributeRecord& attribute)
{
    auto* info = new (std::nothrow) DteAttributeInfo;
    if (info == nullptr) {
        return nullptr;
    }
    info->componentId = componentId;
    info->groupId = groupId;
    info->attributeId = attribute.id;
    info->access = attribute.access;
    info->storage = attribute.storage;
    info->type = attribute.type;
    info->maxSize = attribute.maxSize;
    const bool complete = copyTexts(*info, attribute) && copyEnumeration(*info, attribute);
    return keepOrFree(info, complete, DteFreeAttributeInfo);
}

DteAttributeInfo* DteMakeAttributeInfo(DmiId componentId, DmiId groupId, const DteAttributeRecord& attribute)
{
    DteAttributeInfo* info = DteMakeBrowseAttributeInfo(componentId, groupId, attribute);
    if (info != nullptr) {
        info->access = visibleAccess(attribute.access);
        info->flags = attribute.flags;
    }
    return info;
}

void DteFreeKeyEntries(DteKeyEntry* keys, std::uint32_t count)
{
    for (std::uint32_t i = 0; keys != nullptr && i < count; ++i) {
        std::free(keys[i].name);
        std::free(keys[i].text);
    }
    std::free(keys);
}

void DteFreeComponentInfo(DteComponentInfo* info)
{
    if (info == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; info->classes != nullptr && i < info->classCount; ++i) {
        std::free(info->classes[i]);
    }
    std::free(info->classes);
    std::free(info->name);
    std::free(info->description);
    std::free(info->pragma);
    delete info;
}

void DteFreeGroupInfo(DteGroupInfo* info)
{
    if (info == nullptr) {
        return;
    }
    DteFreeKeyEntries(info->keys, info->keyCount);
    std::free(info->name);
    std::free(info->description);
    std::free(info->className);
    std::free(info->pragma);
    delete info;
}

void DteFreeAttributeInfo(DteAttributeInfo* info)
{
    if (info == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; info->enumeration != nullptr && i < info->enumCount; ++i) {
        std::free(info->enumeration[i].name);
    }
    std::free(info->enumeration);
    std::free(info->name);
    std::free(info->description);
    std::free(info->pragma);
    delete info;
}
