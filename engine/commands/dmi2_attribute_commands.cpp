// DmiGetAttribute as a member of the command class family.
#include "commands/dmi2_attribute_commands.h"

#include "dmi/dmilink.h"
#include "commands/dmi2_log_frame.h"
#include "run/request_block.h"
#include "splog/sp_log.h"
#include "engine/dte_tel.h"

namespace {

// Replaces the id or the key list that the intended error names; other codes change nothing.
void corruptRequest(DteRequestBlock& block, DteUserIntendedError code)
{
    switch (code) {
    case dte_intended::kIllegalHandle: block.target = DteInvalidIdMarker; break;
    case dte_intended::kComponentNotFound: block.componentId = DteInvalidIdMarker; break;
    case dte_intended::kGroupNotFound: block.groupId = DteInvalidIdMarker; break;
    case dte_intended::kAttributeNotFound: block.attributeId = DteInvalidIdMarker; break;
    case dte_intended::kKeyCount:
        if (block.keyList != nullptr && block.keyList->count == 1) {
            DteAddInvalidKey(&block.keyList);
        } else if (block.keyList != nullptr && block.keyList->count > 1) {
            --block.keyList->count;
        }
        break;
    case dte_intended::kKeyType:
        if (block.keyList != nullptr && block.keyList->count > 0 && block.keyList->list != nullptr) {
            DteSwapValueType(&block.keyList->list[0].data);
        }
        break;
    case dte_intended::kKeyId:
        if (block.keyList != nullptr && block.keyList->count > 0 && block.keyList->list != nullptr) {
            block.keyList->list[0].id = DteInvalidIdMarker;
        }
        break;
    default: break;
    }
}

void logId(const char* label, DmiId id) { DteLogFormat("  %s0x%X (%u)", label, id, id); }

}  // namespace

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
    const DteUserIntendedError code = records != nullptr ? records[0].userIntendedError : 0;
    StoreIntended(code);
    if (block != nullptr) {
        corruptRequest(*block, code);
    }
}

// The attributes that are write-only or unsupported are known only from the internal database;
// until a connection has one, those two errors are not offered.
std::vector<std::uint32_t> Dmi2GetAttributeCmd::IntendedErrors(const DteTelCommand* command)
{
    std::vector<std::uint32_t> list{dte_intended::kIllegalHandle, dte_intended::kComponentNotFound,
                                    dte_intended::kGroupNotFound, dte_intended::kAttributeNotFound};
    if (command != nullptr && command->flags != 0) {
        list.insert(list.end(), {dte_intended::kKeyCount, dte_intended::kKeyType, dte_intended::kKeyId, 0x10a});
    }
    list.push_back(0);
    return list;
}

void Dmi2GetAttributeCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiGetAttribute", block, connection);
    DteLogBlankLine();
    logId("compId:       ", block != nullptr ? block->componentId : 0);
    logId("groupId:      ", block != nullptr ? block->groupId : 0);
    logId("attributeId:  ", block != nullptr ? block->attributeId : 0);
    DteLogLine("  keyList:");
    DteLogLine("    [DmiAttributeValues]");
    DteLogAttributeValues(block != nullptr ? block->keyList : nullptr, 6);
    DteLogLine("  end keyList");
    DteLogInputTail(IntendedList());
}

void Dmi2GetAttributeCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogLine("  value:");
    DteLogDataUnion(value, 2);
    DteLogOutputTail();
}
