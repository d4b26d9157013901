// The executor's request fill: which fields each command takes from its records.
#include "run/executor_fill.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dmi/dmistruct.h"
#include "dmi/wire.h"
#include "commands/dmi2_cmd_base.h"
#include "platform/paths.h"
#include "run/executor_fill_db.h"
#include "run/request_block.h"
#include "run/run_state.h"
#include "engine/dte_key_values.h"
#include "engine/dte_tel.h"

namespace {

// The most a file's contents may hold: what one request to the Service Provider can carry.
constexpr std::size_t kMaxFileBytes = dmi::wire::kMaxFrameBody - 4096;

// A DmiString of the text with its NUL; an empty string (size 0, no bytes) when there is none.
DmiString* stringOrEmpty(const char* text)
{
    if (text != nullptr) {
        return DteNewDmiStringFromText(text);
    }
    return static_cast<DmiString*>(std::calloc(1, sizeof(DmiString)));
}

DmiAttributeValues* copyValues(const DmiAttributeValues* source)
{
    if (source == nullptr) {
        return nullptr;
    }
    DmiAttributeValues* copy = DteAllocAttributeValues(source->count);
    if (copy != nullptr) {
        DteCopyAttributeValues(copy, source);
    }
    return copy;
}

// Replaces the name of a file-contents entry by the bytes of the file it names (read whole);
// an entry whose file cannot be read carries an empty string, never the name.
void loadContents(DmiFileDataInfo& entry)
{
    const bool contents = entry.fileType % 2 == 1 && entry.fileType >= 3 && entry.fileType <= 9;
    if (!contents || entry.fileData == nullptr) {
        return;
    }
    std::string name;
    if (entry.fileData->body != nullptr) {
        const char* body = entry.fileData->body;
        const void* nul = std::memchr(body, '\0', entry.fileData->size);
        name.assign(body, nul != nullptr ? static_cast<const char*>(nul) - body : entry.fileData->size);
    }
    std::string bytes;
    bool read = false;
    if (std::FILE* f = std::fopen(platform::nativePath(name).c_str(), "rb")) {
        char chunk[65536];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= kMaxFileBytes) {
            bytes.append(chunk, n);
        }
        // A file larger than one request can carry is not read at all.
        read = std::ferror(f) == 0 && bytes.size() <= kMaxFileBytes;
        std::fclose(f);
    }
    std::free(entry.fileData->body);
    entry.fileData->body = nullptr;
    entry.fileData->size = 0;
    if (read && !bytes.empty()) {
        entry.fileData->body = static_cast<char*>(std::malloc(bytes.size()));
        if (entry.fileData->body != nullptr) {
            std::memcpy(entry.fileData->body, bytes.data(), bytes.size());
            entry.fileData->size = static_cast<std::uint32_t>(bytes.size());
        }
    }
}

bool hasSeparator(const DmiString* s)
{
    return s != nullptr && s->body != nullptr &&
           (std::memchr(s->body, '\\', s->size) != nullptr || std::memchr(s->body, '/', s->size) != nullptr);
}

// A bare file name (no '\\' and no '/') gets the run's data-file directory in front of it.
void prefixDirectory(DmiString* name, const std::string& directory)
{
    if (directory.empty() || name == nullptr || name->body == nullptr || hasSeparator(name)) {
        return;
    }
    std::string joined = directory;
    if (!platform::isSeparator(joined.back())) {
        joined += '/';
    }
    const std::size_t total = joined.size() + name->size;
    auto* body = static_cast<char*>(std::malloc(total));
    if (body == nullptr) {
        return;
    }
    std::memcpy(body, joined.data(), joined.size());
    std::memcpy(body + joined.size(), name->body, name->size);
    std::free(name->body);
    name->body = body;
    name->size = static_cast<std::uint32_t>(total);
}

void fillFiles(DteRequestBlock* block, const DteTelCommand& record)
{
    if (record.files == nullptr) {
        return;
    }
    DmiFileDataList* copy = DteAllocFileDataList(record.files->count);
    if (copy == nullptr) {
        return;
    }
    DteCopyFileDataList(copy, record.files);
    const std::string directory = DteDataFileDirectory();
    for (std::uint32_t i = 0; i < copy->count; ++i) {
        prefixDirectory(copy->list[i].fileData, directory);
        loadContents(copy->list[i]);
    }
    block->files = copy;
}

constexpr std::uint32_t kKeyFlags = kDteFlagKeysFromRow | kDteFlagKeysBuilt;

// The key list of a record whose flags ask for one: the key values of row (record row + 1) of
// its group in the internal database; null when not flagged or the component or group is not
// there. For DmiListComponentsByClass the component is the record's internal-database one.
DmiAttributeValues* keysOf(const DteTelCommand& r, DteHandle database)
{
    if ((r.flags & kKeyFlags) == 0) {
        return nullptr;
    }
    const DmiId component = r.command == 0x2002 ? r.dbComponentId : r.componentId;
    return DteKeysOfRow(database, component, r.groupId, r.row + 1);
}

// A keyed command is sent only when every record that asks for keys finds its group in the
// internal database: without its keys it would silently reach the group's first row.
bool keysAvailable(const DteTelCommand* records, std::uint32_t count, DteHandle database)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const DteTelCommand& r = records[i];
        const DmiId component = r.command == 0x2002 ? r.dbComponentId : r.componentId;
        if ((r.flags & kKeyFlags) != 0 && !DteGroupInDatabase(database, component, r.groupId, nullptr)) {
            return false;
        }
    }
    return true;
}

void fillGetMultiple(DteRequestBlock* block, const DteTelCommand* records, std::uint32_t count, DteHandle database)
{
    DmiMultiRowRequest* request = DteAllocMultiRowRequest(count);
    if (request == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const DteTelCommand& r = records[i];
        DmiRowRequest& row = request->list[i];
        row.compId = r.componentId;
        row.groupId = r.groupId;
        row.requestMode = r.requestMode;
        row.keyList = keysOf(r, database);
        if (r.values != nullptr && r.values->count > 0) {
            row.ids = DteAllocAttributeIds(r.values->count);
            for (std::uint32_t v = 0; row.ids != nullptr && v < r.values->count; ++v) {
                row.ids->list[v] = r.values->list[v].id;
            }
        }
    }
    block->rowRequest = request;
}

void fillSetRows(DteRequestBlock* block, const DteTelCommand* records, std::uint32_t count, DteHandle database, bool keys)
{
    DmiMultiRowData* data = DteAllocMultiRowData(count);
    if (data == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        data->list[i].compId = records[i].componentId;
        data->list[i].groupId = records[i].groupId;
        data->list[i].values = copyValues(records[i].values);
        if (keys) {
            data->list[i].keyList = keysOf(records[i], database);
        }
    }
    block->rowData = data;
}

// One row of the record's component and group with a copy of the group's class; null when it
// cannot be made.
DmiMultiRowData* newRow(const DteTelCommand& record, const DmiString* className)
{
    DmiMultiRowData* data = DteAllocMultiRowData(1);
    if (data == nullptr) {
        return nullptr;
    }
    DmiRowData& row = data->list[0];
    row.compId = record.componentId;
    row.groupId = record.groupId;
    if (className != nullptr && DteCopyDmiString(&row.className, className) == 0) {
        DteFreeMultiRowData(data, 1);
        return nullptr;
    }
    return data;
}

void setRowData(DteRequestBlock* block, DmiMultiRowData* data)
{
    DteFreeMultiRowData(block->rowData, 1);
    block->rowData = data;
}

// DmiDeleteRow's row: the group's class and, when flagged, the keys of the record's row.
bool fillDeleteRow(DteRequestBlock* block, const DteTelCommand& record, DteHandle database, const DmiString* className)
{
    DmiMultiRowData* data = newRow(record, className);
    if (data == nullptr) {
        return false;
    }
    data->list[0].keyList = keysOf(record, database);
    setRowData(block, data);
    return true;
}

// DmiAddRow and DmiDeleteRow go out only when their group is in the internal database.
bool fillRowCommand(DteRequestBlock* block, const DteTelCommand& record, DteHandle database)
{
    DmiString* className = nullptr;
    if (!DteGroupInDatabase(database, record.componentId, record.groupId, &className)) {
        return false;
    }
    const bool made = record.command == 0x3005 ? DteFillAddRowData(block, record, className)
                                               : fillDeleteRow(block, record, database, className);
    DteFreeDmiString(className);
    return made;
}

}  // namespace

bool DteFillAddRowData(DteRequestBlock* block, const DteTelCommand& record, const DmiString* className)
{
    DmiMultiRowData* data = newRow(record, className);
    if (data == nullptr) {
        return false;
    }
    DmiRowData& row = data->list[0];
    bool made = true;
    if (record.keyList != nullptr && record.keyList->values != nullptr) {
        row.keyList = copyValues(record.keyList->values);
        made = row.keyList != nullptr;
    }
    if (record.values != nullptr) {
        row.values = copyValues(record.values);
        made = made && row.values != nullptr;
    }
    if (!made) {
        DteFreeMultiRowData(data, 1);
        return false;
    }
    setRowData(block, data);
    return true;
}

bool DteFillRequest(DteRequestBlock* block, const DteTelCommand* records, const DteConnection* connection)
{
    const DteTelCommand& first = records[0];
    const std::uint32_t count = first.count > 0 ? first.count : 1;
    const DteHandle database = DteInternalDatabaseOf(connection);
    block->command = first.command;
    block->requestMode = first.requestMode;
    block->maxCount = first.maxCount;
    block->getPragma = first.getPragma;
    block->getDescription = first.getDescription;
    const bool keyed = first.command == 0x2002 || (first.command >= 0x3001 && first.command <= 0x3004);
    if (keyed && !keysAvailable(records, count, database)) {
        return false;
    }
    switch (first.command) {
    case 0x1005: block->language = stringOrEmpty(first.classOrLanguage); break;
    case 0x2001:
    case 0x2003:
    case 0x2004:
    case 0x4004: block->componentId = first.componentId; break;
    case 0x2002:
        block->componentId = first.componentId;
        block->className = stringOrEmpty(first.classOrLanguage);
        block->keyList = keysOf(first, database);
        break;
    case 0x2005:
    case 0x4006:
        block->componentId = first.componentId;
        block->groupId = first.groupId;
        break;
    case 0x2006:
    case 0x3001:
        block->componentId = first.componentId;
        block->groupId = first.groupId;
        block->attributeId = first.attributeId;
        if (first.command == 0x3001) {
            block->keyList = keysOf(first, database);
        }
        break;
    case 0x3002:
        block->componentId = first.componentId;
        block->groupId = first.groupId;
        block->attributeId = first.attributeId;
        block->setMode = first.setMode;
        block->keyList = keysOf(first, database);
        fillSetRows(block, records, 1, database, false);
        break;
    case 0x3003: fillGetMultiple(block, records, count, database); break;
    case 0x3004:
        block->setMode = first.setMode;
        fillSetRows(block, records, count, database, true);
        break;
    case 0x3005:
    case 0x3006:
        block->componentId = first.componentId;
        block->groupId = first.groupId;
        block->row = first.row + 1;
        return fillRowCommand(block, first, database);
    case 0x4001:
    case 0x4002:
    case 0x4003:
        block->componentId = first.command != 0x4001 ? first.componentId : 0;
        fillFiles(block, first);
        break;
    case 0x4005:
        block->componentId = first.componentId;
        block->language = stringOrEmpty(first.classOrLanguage);
        break;
    default: break;
    }
    return true;
}
