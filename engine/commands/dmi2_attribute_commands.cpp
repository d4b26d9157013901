// DmiGetAttribute, DmiSetAttribute, DmiGetMultiple and DmiSetMultiple as members of the command
// class family: what each sends, keeps and may be told to get wrong. Their SP-log lines are in
// dmi2_attribute_log.cpp.
#include "commands/dmi2_attribute_commands.h"

#include <cstring>

#include "commands/dmi2_intended_effects.h"
#include "dmi/dmilink.h"
#include "engine/dte_tel.h"
#include "run/executor_fill_db.h"
#include "run/request_block.h"

namespace {

using namespace dte_intended;

constexpr DteStatus kNullPointer = 0x60000704;
constexpr DteStatus kNoReply = 0x60000526;
constexpr DteStatus kRequestNotFormed = 0x60000906;

DteUserIntendedError intendedOf(const DteTelCommand* records) { return records != nullptr ? records[0].userIntendedError : 0; }

std::uint32_t recordCount(const DteTelCommand* records) { return records == nullptr ? 0 : records[0].count == 0 ? 1 : records[0].count; }

bool hasValues(const DteTelCommand* command) { return command != nullptr && command->values != nullptr && command->values->count > 0; }

// The ids the block-level members (DmiGetAttribute, DmiSetAttribute) may corrupt.
DteIntendedTarget blockTarget(DteRequestBlock& block)
{
    return DteIntendedTarget{&block.target, &block.componentId, &block.groupId, &block.attributeId, &block.keyList, nullptr};
}

// The offered list of DmiGetAttribute and DmiSetAttribute: `accessCode` (0x108 or 0x106) when
// the group has such an attribute.
std::vector<std::uint32_t> singleOffered(const DteTelCommand* command, DteUserIntendedError accessCode)
{
    std::vector<std::uint32_t> list{kIllegalHandle, kComponentNotFound, kGroupNotFound, kAttributeNotFound};
    if (command != nullptr) {
        const DteIntendedGroup g = DteIntendedGroupOf(*command);
        const DmiId access = accessCode == kIllegalToGet ? DteFindWriteOnlyAttribute(g.database, g.componentId, g.groupId)
                                                         : DteFindReadOnlyAttribute(g.database, g.componentId, g.groupId);
        if (access != 0) {
            list.push_back(accessCode);
        }
        if (DteFindUnsupportedAttribute(g.database, g.componentId, g.groupId) != 0) {
            list.push_back(kNotSupported);
        }
    }
    if (DteIsKeyed(command)) {
        list.insert(list.end(), {kKeyCount, kKeyType, kKeyId, kRowNotFound});
    }
    list.push_back(0);
    return list;
}

// The offered list of DmiGetMultiple and DmiSetMultiple (`set` for the latter).
std::vector<std::uint32_t> multipleOffered(const DteTelCommand* command, bool set)
{
    std::vector<std::uint32_t> list{kIllegalHandle, kComponentNotFound, kGroupNotFound};
    DteIntendedGroup g;
    if (command != nullptr) {
        g = DteIntendedGroupOf(*command);
    }
    if (hasValues(command)) {
        list.push_back(kAttributeNotFound);
        const DmiId access = set ? DteFindReadOnlyAttribute(g.database, g.componentId, g.groupId)
                                 : DteFindWriteOnlyAttribute(g.database, g.componentId, g.groupId);
        if (access != 0) {
            list.push_back(set ? kIllegalToSet : kIllegalToGet);
        }
        if (DteFindUnsupportedAttribute(g.database, g.componentId, g.groupId) != 0) {
            list.push_back(kNotSupported);
        }
    }
    if (DteIsKeyed(command)) {
        list.insert(list.end(), {kKeyCount, kKeyType, kKeyId, kRowNotFound});
    }
    if (set && hasValues(command) && DteValuesNameGroupString(g.database, g.componentId, g.groupId, command->values)) {
        list.push_back(kExceedsMaxSize);
    }
    list.push_back(0);
    return list;
}

// The intended list of a command of several records: each record's non-zero code, in order.
std::vector<DteUserIntendedError> codesOf(const DteTelCommand* records)
{
    std::vector<DteUserIntendedError> codes;
    for (std::uint32_t i = 0; i < recordCount(records); ++i) {
        codes.push_back(records[i].userIntendedError);
    }
    return codes;
}

DmiDataUnion* firstRowValue(const DteRequestBlock* block)
{
    if (block == nullptr || block->rowData == nullptr || block->rowData->count == 0 || block->rowData->list == nullptr) {
        return nullptr;
    }
    const DmiAttributeValues* values = block->rowData->list[0].values;
    return values != nullptr && values->count > 0 && values->list != nullptr ? &values->list[0].data : nullptr;
}

DmiId* firstId(DmiAttributeIds* ids) { return ids != nullptr && ids->count > 0 && ids->list != nullptr ? &ids->list[0] : nullptr; }

DmiId* firstValueId(DmiAttributeValues* values)
{
    return values != nullptr && values->count > 0 && values->list != nullptr ? &values->list[0].id : nullptr;
}

// Applies each record's code to the block's handle (0x203) or to that record's own row; `targetOf`
// gives the row's target for index i, or nothing when the block holds no such row.
template <typename TargetOf>
void applyPerRecord(DteRequestBlock* block, const DteTelCommand* records,
                    std::initializer_list<DteUserIntendedError> handled, TargetOf targetOf)
{
    for (std::uint32_t i = 0; block != nullptr && i < recordCount(records); ++i) {
        const DteUserIntendedError code = records[i].userIntendedError;
        if (code == kIllegalHandle) {
            block->target = DteInvalidIdMarker;
            continue;
        }
        DteIntendedTarget target;
        if (DteCodeIn(code, handled) && targetOf(i, target)) {
            DteApplyIntendedEffect(code, target, DteIntendedGroupOf(block, records[i]));
        }
    }
}

}  // namespace

// ---- DmiGetAttribute ----

Dmi2GetAttributeCmd::Dmi2GetAttributeCmd(DteRequestBlock* block, const DteTelCommand* records) : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2GetAttributeCmd::~Dmi2GetAttributeCmd() { ReleaseDmiDataUnion(value, context); }

void Dmi2GetAttributeCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiDataUnion(value, context);
    value = nullptr;
    if (block == nullptr) {
        status = DmiGetAttribute(0, 0, 0, 0, nullptr, &value);
        return;
    }
    status = DmiGetAttribute(block->target, block->componentId, block->groupId, block->attributeId, block->keyList, &value);
}

void Dmi2GetAttributeCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    if (block != nullptr && DteCodeIn(code, {kIllegalHandle, kComponentNotFound, kGroupNotFound, kAttributeNotFound,
                                             kIllegalToGet, kNotSupported, kKeyCount, kKeyType, kKeyId, kRowNotFound})) {
        DteApplyIntendedEffect(code, blockTarget(*block), DteIntendedGroupOf(block, records[0]));
    }
}

std::vector<std::uint32_t> Dmi2GetAttributeCmd::IntendedErrors(const DteTelCommand* command)
{
    return singleOffered(command, kIllegalToGet);
}

// ---- DmiSetAttribute ----

Dmi2SetAttributeCmd::Dmi2SetAttributeCmd(DteRequestBlock* block, const DteTelCommand* records)
{
    ApplyIntendedError(block, records);
    Submit(block, firstRowValue(block));
}

Dmi2SetAttributeCmd::Dmi2SetAttributeCmd(DteRequestBlock* block, DmiDataUnion* value) { Submit(block, value); }

void Dmi2SetAttributeCmd::Submit(DteRequestBlock* block) { Submit(block, sent); }

void Dmi2SetAttributeCmd::Submit(DteRequestBlock* block, DmiDataUnion* value)
{
    sent = value;
    if (block == nullptr) {
        status = DmiSetAttribute(0, 0, 0, 0, nullptr, 0, value);
        return;
    }
    status = DmiSetAttribute(block->target, block->componentId, block->groupId, block->attributeId, block->keyList,
                             block->setMode, value);
}

void Dmi2SetAttributeCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    const DteUserIntendedError code = intendedOf(records);
    StoreIntended(code);
    if (block != nullptr && DteCodeIn(code, {kIllegalHandle, kComponentNotFound, kGroupNotFound, kAttributeNotFound,
                                             kIllegalToSet, kNotSupported, kKeyCount, kKeyType, kKeyId, kRowNotFound})) {
        DteApplyIntendedEffect(code, blockTarget(*block), DteIntendedGroupOf(block, records[0]));
    }
}

std::vector<std::uint32_t> Dmi2SetAttributeCmd::IntendedErrors(const DteTelCommand* command)
{
    return singleOffered(command, kIllegalToSet);
}

// ---- DmiGetMultiple ----

Dmi2GetMultipleCmd::Dmi2GetMultipleCmd(DteRequestBlock* block, const DteTelCommand* records) : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

Dmi2GetMultipleCmd::Dmi2GetMultipleCmd(DteRequestBlock* block) : context(GetMemoryContext(0)) { Submit(block); }

Dmi2GetMultipleCmd::~Dmi2GetMultipleCmd() { ReleaseDmiMultiRowData(reply, context); }

void Dmi2GetMultipleCmd::Submit(DteRequestBlock* block)
{
    ReleaseDmiMultiRowData(reply, context);
    reply = nullptr;
    const DmiHandle handle = block != nullptr ? block->target : 0;
    if (block != nullptr && block->rowRequest != nullptr) {
        status = DmiGetMultiple(handle, block->rowRequest, &reply);
        return;
    }
    DmiMultiRowRequest* request = NewDmiMultiRowRequest(1, context, &status);
    if (request == nullptr) {
        return;
    }
    if (block != nullptr) {
        DmiRowRequest& row = request->list[0];
        row.compId = block->componentId;
        row.groupId = block->groupId;
        row.requestMode = block->requestMode;
        row.keyList = block->keyList;
        row.ids = block->attributeIds;
    }
    status = DmiGetMultiple(handle, request, &reply);
    // The key list and ids stay the block's.
    request->list[0].keyList = nullptr;
    request->list[0].ids = nullptr;
    ReleaseDmiMultiRowRequest(request, context);
}

void Dmi2GetMultipleCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    StoreIntended(codesOf(records));
    applyPerRecord(block, records,
                   {kComponentNotFound, kGroupNotFound, kAttributeNotFound, kIllegalToGet, kNotSupported, kKeyCount,
                    kKeyType, kKeyId, kRowNotFound},
                   [block](std::uint32_t i, DteIntendedTarget& target) {
                       DmiMultiRowRequest* rows = block->rowRequest;
                       if (rows == nullptr || i >= rows->count || rows->list == nullptr) {
                           return false;
                       }
                       DmiRowRequest& row = rows->list[i];
                       target = DteIntendedTarget{nullptr, &row.compId, &row.groupId, firstId(row.ids), &row.keyList, nullptr};
                       return true;
                   });
}

std::vector<std::uint32_t> Dmi2GetMultipleCmd::IntendedErrors(const DteTelCommand* command)
{
    return multipleOffered(command, false);
}

const DmiDataUnion* Dmi2GetMultipleCmd::firstValue() const
{
    if (reply == nullptr || reply->count == 0 || reply->list == nullptr) {
        return nullptr;
    }
    const DmiAttributeValues* values = reply->list[0].values;
    return values != nullptr && values->count > 0 && values->list != nullptr ? &values->list[0].data : nullptr;
}

DteStatus Dmi2GetMultipleCmd::ReadReply(const DmiMultiRowData** out) const
{
    if (out == nullptr) {
        return kNullPointer;
    }
    *out = reply;
    return reply != nullptr ? kDteSuccess : kNoReply;
}

DteStatus Dmi2GetMultipleCmd::ReadValue32(std::uint32_t* out) const
{
    if (out == nullptr) {
        return kNullPointer;
    }
    const DmiDataUnion* v = firstValue();
    if (v == nullptr) {
        return kNoReply;
    }
    *out = v->value.counter;
    return kDteSuccess;
}

DteStatus Dmi2GetMultipleCmd::ReadValue64(std::uint32_t* low, std::uint32_t* high) const
{
    if (low == nullptr || high == nullptr) {
        return kNullPointer;
    }
    const DmiDataUnion* v = firstValue();
    if (v == nullptr) {
        return kNoReply;
    }
    *low = static_cast<std::uint32_t>(v->value.counter64);
    *high = static_cast<std::uint32_t>(v->value.counter64 >> 32);
    return kDteSuccess;
}

DteStatus Dmi2GetMultipleCmd::ReadString(std::uint32_t* size, char* buffer) const
{
    if (size == nullptr || buffer == nullptr) {
        return kNullPointer;
    }
    const DmiDataUnion* v = firstValue();
    if (v == nullptr || v->value.str == nullptr) {
        return kNoReply;
    }
    *size = v->value.str->size;
    if (v->value.str->body != nullptr) {
        std::memcpy(buffer, v->value.str->body, v->value.str->size);
    }
    return kDteSuccess;
}

DteStatus Dmi2GetMultipleCmd::ReadDate(char* buffer) const
{
    if (buffer == nullptr) {
        return kNullPointer;
    }
    const DmiDataUnion* v = firstValue();
    if (v == nullptr || v->value.date == nullptr) {
        return kNoReply;
    }
    std::memcpy(buffer, v->value.date->bytes, sizeof v->value.date->bytes);
    return kDteSuccess;
}

// ---- DmiSetMultiple ----

Dmi2SetMultipleCmd::Dmi2SetMultipleCmd(DteRequestBlock* block, const DteTelCommand* records) : context(GetMemoryContext(0))
{
    ApplyIntendedError(block, records);
    Submit(block);
}

void Dmi2SetMultipleCmd::Submit(DteRequestBlock* block)
{
    if (block == nullptr || block->rowData == nullptr) {
        status = kRequestNotFormed;
        return;
    }
    status = DmiSetMultiple(block->target, block->setMode, block->rowData);
}

void Dmi2SetMultipleCmd::ApplyIntendedError(DteRequestBlock* block, const DteTelCommand* records)
{
    StoreIntended(codesOf(records));
    applyPerRecord(block, records,
                   {kComponentNotFound, kGroupNotFound, kAttributeNotFound, kIllegalToSet, kNotSupported, kKeyCount,
                    kKeyType, kKeyId, kRowNotFound, kExceedsMaxSize},
                   [block](std::uint32_t i, DteIntendedTarget& target) {
                       DmiMultiRowData* rows = block->rowData;
                       if (rows == nullptr || i >= rows->count || rows->list == nullptr) {
                           return false;
                       }
                       DmiRowData& row = rows->list[i];
                       target = DteIntendedTarget{nullptr, &row.compId, &row.groupId, firstValueId(row.values),
                                                  &row.keyList, row.values};
                       return true;
                   });
}

std::vector<std::uint32_t> Dmi2SetMultipleCmd::IntendedErrors(const DteTelCommand* command)
{
    return multipleOffered(command, true);
}
