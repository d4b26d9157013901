// The shared effects of intended errors on requests, rows, keys and file lists.
#include "commands/dmi2_intended_effects.h"

#include <cstdlib>
#include <cstring>

#include "dmi/dmistruct.h"
#include "engine/dte_request.h"
#include "engine/dte_tel.h"
#include "run/executor_fill_db.h"

namespace {

bool hasFirst(const DmiAttributeValues* list) { return list != nullptr && list->count > 0 && list->list != nullptr; }

bool isNameType(std::uint32_t type) { return type == 2 || type == 4 || type == 6 || type == 8; }

// Numbers become the marker (a 64-bit one with a high word of 0); true when the value was a number.
bool markNumber(DmiDataUnion& value)
{
    switch (value.type) {
    case DMI_DATATYPE_COUNTER:
    case DMI_DATATYPE_GAUGE:
    case DMI_DATATYPE_INTEGER: value.value.counter = DteInvalidIdMarker; return true;
    case DMI_DATATYPE_COUNTER64:
    case DMI_DATATYPE_INTEGER64: value.value.counter64 = DteInvalidIdMarker; return true;
    default: return false;
    }
}

void replaceString(DmiString*& slot, const char* text)
{
    if (DmiString* illegal = DteNewDmiStringFromText(text)) {
        DteFreeDmiString(slot);
        slot = illegal;
    }
}

}  // namespace

DteIntendedGroup DteIntendedGroupOf(const DteRequestBlock* block, const DteTelCommand& record)
{
    return DteIntendedGroup{DteInternalDatabaseOf(block != nullptr ? block->connection : nullptr), record.componentId,
                            record.groupId};
}

DteIntendedGroup DteIntendedGroupOf(const DteTelCommand& record)
{
    return DteIntendedGroup{DteRecordDatabase(record), record.componentId, record.groupId};
}

bool DteIsKeyed(const DteTelCommand* command) { return command != nullptr && command->flags != 0; }

void DteCorruptKeyValues(DmiAttributeValues* keys)
{
    for (std::uint32_t i = 0; keys != nullptr && keys->list != nullptr && i < keys->count; ++i) {
        DmiDataUnion& value = keys->list[i].data;
        if (markNumber(value)) {
            continue;
        }
        if (value.type == DMI_DATATYPE_OCTETSTRING || value.type == DMI_DATATYPE_DISPLAYSTRING) {
            replaceString(value.value.str, DteIllegalString);
        } else if (value.type == DMI_DATATYPE_DATE && value.value.date != nullptr) {
            std::memset(value.value.date->bytes, '1', 14);
        }
    }
}

void DteMiscountKeys(DmiAttributeValues** keys)
{
    if (keys == nullptr || *keys == nullptr) {
        return;
    }
    if ((*keys)->count == 1) {
        DteAddInvalidKey(keys);
    } else if ((*keys)->count > 1) {
        // The last key is left out of the count; what its value owns is freed now, as the list
        // no longer counts it.
        DmiAttributeValues& list = **keys;
        DteFreeDataUnion(&list.list[list.count - 1].data, 0);
        --list.count;
    }
}

void DteChangeFirstKeyValue(DmiAttributeValues* keys)
{
    if (!hasFirst(keys)) {
        return;
    }
    DmiDataUnion& value = keys->list[0].data;
    if (markNumber(value)) {
        return;
    }
    if ((value.type == DMI_DATATYPE_OCTETSTRING || value.type == DMI_DATATYPE_DISPLAYSTRING) && value.value.str != nullptr &&
        value.value.str->body != nullptr && value.value.str->size > 0) {
        ++value.value.str->body[0];
    } else if (value.type == DMI_DATATYPE_DATE && value.value.date != nullptr) {
        ++value.value.date->bytes[0];
    }
}

void DteLengthenStringValue(DmiAttributeValues* values, DmiId attributeId, std::uint32_t maxSize)
{
    for (std::uint32_t i = 0; values != nullptr && values->list != nullptr && i < values->count; ++i) {
        DmiAttributeData& entry = values->list[i];
        if (entry.id != attributeId ||
            (entry.data.type != DMI_DATATYPE_OCTETSTRING && entry.data.type != DMI_DATATYPE_DISPLAYSTRING)) {
            continue;
        }
        const std::uint32_t size = maxSize + 16;
        auto* longer = static_cast<DmiString*>(std::malloc(sizeof(DmiString)));
        char* body = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
        if (longer == nullptr || body == nullptr) {
            std::free(longer);
            std::free(body);
            return;
        }
        std::memset(body, 'X', size);
        body[size] = '\0';
        longer->size = size;
        longer->body = body;
        DteFreeDmiString(entry.data.value.str);
        entry.data.value.str = longer;
        return;
    }
}

bool DteHasNameTypeFile(const DmiFileDataList* files)
{
    for (std::uint32_t i = 0; files != nullptr && files->list != nullptr && i < files->count; ++i) {
        if (isNameType(files->list[i].fileType)) {
            return true;
        }
    }
    return false;
}

void DteIllegalFileNames(DmiFileDataList* files)
{
    for (std::uint32_t i = 0; files != nullptr && files->list != nullptr && i < files->count; ++i) {
        if (isNameType(files->list[i].fileType)) {
            replaceString(files->list[i].fileData, DteIllegalString);
        }
    }
}

void DteSetFirstFileType(DmiFileDataList* files, std::uint32_t type)
{
    if (files != nullptr && files->count > 0 && files->list != nullptr) {
        files->list[0].fileType = type;
    }
}

bool DteApplyIntendedEffect(DteUserIntendedError code, const DteIntendedTarget& t, const DteIntendedGroup& g)
{
    DmiAttributeValues* keys = t.keys != nullptr ? *t.keys : nullptr;
    switch (code) {
    case dte_intended::kIllegalHandle:
        if (t.handle != nullptr) {
            *t.handle = DteInvalidIdMarker;
        }
        return true;
    case dte_intended::kComponentNotFound:
        if (t.componentId != nullptr) {
            *t.componentId = DteInvalidIdMarker;
        }
        return true;
    case dte_intended::kGroupNotFound:
        if (t.groupId != nullptr) {
            *t.groupId = DteInvalidIdMarker;
        }
        return true;
    case dte_intended::kAttributeNotFound:
        if (t.attributeId != nullptr) {
            *t.attributeId = DteInvalidIdMarker;
        }
        return true;
    case dte_intended::kIllegalToSet:
    case dte_intended::kIllegalToGet:
    case dte_intended::kNotSupported:
        if (t.attributeId != nullptr) {
            using namespace dte_intended;
            *t.attributeId = code == kIllegalToSet   ? DteFindReadOnlyAttribute(g.database, g.componentId, g.groupId)
                             : code == kIllegalToGet ? DteFindWriteOnlyAttribute(g.database, g.componentId, g.groupId)
                                                     : DteFindUnsupportedAttribute(g.database, g.componentId, g.groupId);
        }
        return true;
    case dte_intended::kRowNotFound: DteCorruptKeyValues(keys); return true;
    case dte_intended::kKeyCount: DteMiscountKeys(t.keys); return true;
    case dte_intended::kKeyType:
        if (hasFirst(keys)) {
            DteSwapValueType(&keys->list[0].data);
        }
        return true;
    case dte_intended::kKeyId:
        if (hasFirst(keys)) {
            keys->list[0].id = DteInvalidIdMarker;
        }
        return true;
    case dte_intended::kExceedsMaxSize: {
        DmiId id = 0;
        std::uint32_t maxSize = 0;
        if (t.values != nullptr && DteFindNonKeyStringAttribute(g.database, g.componentId, g.groupId, id, maxSize)) {
            DteLengthenStringValue(t.values, id, maxSize);
        }
        return true;
    }
    case dte_intended::kDuplicateRow: DteCopyFirstStoredKeyValues(g.database, g.componentId, g.groupId, keys); return true;
    case dte_intended::kValueNotKey: DteChangeFirstKeyValue(keys); return true;
    default: return false;
    }
}
