// The SP-log lines of DmiGetAttribute, DmiSetAttribute, DmiGetMultiple and DmiSetMultiple.
#include "commands/dmi2_attribute_commands.h"
#include "commands/dmi2_log_frame.h"
#include "engine/dte_request.h"
#include "splog/sp_log.h"

namespace {

void logId(const char* label, DmiId id) { DteLogFormat("  %s0x%X (%u)", label, id, id); }

// The ids and key list of DmiGetAttribute and DmiSetAttribute.
void logIdsAndKeys(const DteRequestBlock* block)
{
    logId("compId:       ", block != nullptr ? block->componentId : 0);
    logId("groupId:      ", block != nullptr ? block->groupId : 0);
    logId("attributeId:  ", block != nullptr ? block->attributeId : 0);
    DteLogLine("  keyList:");
    DteLogLine("    [DmiAttributeValues]");
    DteLogAttributeValues(block != nullptr ? block->keyList : nullptr, 6);
    DteLogLine("  end keyList");
}

const char* setModeName(std::uint32_t mode)
{
    switch (mode) {
    case 0: return "Set";
    case 1: return "Reserve";
    case 2: return "Release";
    default: return nullptr;
    }
}

}  // namespace

void Dmi2GetAttributeCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiGetAttribute", block, connection);
    DteLogBlankLine();
    logIdsAndKeys(block);
    DteLogInputTail(IntendedList());
}

void Dmi2GetAttributeCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogLine("  value:");
    DteLogDataUnion(value, 2);
    DteLogOutputTail();
}

void Dmi2SetAttributeCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiSetAttribute", block, connection);
    DteLogBlankLine();
    logIdsAndKeys(block);
    if (const char* mode = setModeName(block != nullptr ? block->setMode : 0)) {
        DteLogFormat("  setMode:      %s", mode);
    }
    DteLogLine("  value:");
    DteLogDataUnion(sent, 2);
    DteLogInputTail(IntendedList());
}

void Dmi2SetAttributeCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogBlankLine();
    DteLogOutputTail();
}

void Dmi2GetMultipleCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiGetMultiple", block, connection);
    DteLogBlankLine();
    DteLogLine("  request:");
    DteLogLine("    [DmiMultiRowRequest]");
    const DmiMultiRowRequest* request = block != nullptr ? block->rowRequest : nullptr;
    if (request != nullptr) {
        DteLogFormat("      Count: %u", request->count);
        DteLogBlankLine();
        for (std::uint32_t i = 0; request->list != nullptr && i < request->count; ++i) {
            DteLogRowRequest(&request->list[i]);
            DteLogBlankLine();
        }
    } else {
        DteLogLine("    <NULL>");
    }
    DteLogLine("  end request");
    DteLogInputTail(IntendedList());
}

void Dmi2GetMultipleCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogLine("  rowData:");
    DteLogLine("    [DmiMultiRowData]");
    if (reply != nullptr) {
        DteLogFormat("      Count:  %u", reply->count);
        DteLogBlankLine();
        for (std::uint32_t i = 0; reply->list != nullptr && i < reply->count; ++i) {
            DteLogRowData(&reply->list[i], 6);
            DteLogBlankLine();
        }
    } else {
        DteLogLine("      Count:  0");
    }
    DteLogLine("  end rowData");
    DteLogOutputTail();
}

void Dmi2SetMultipleCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiSetMultiple", block, connection);
    DteLogBlankLine();
    if (const char* mode = setModeName(block != nullptr ? block->setMode : 0)) {
        DteLogFormat("  setMode:  %s", mode);
    }
    DteLogLine("  rowData:");
    DteLogLine("    [DmiMultiRowData]");
    const DmiMultiRowData* rows = block != nullptr ? block->rowData : nullptr;
    if (rows != nullptr) {
        DteLogFormat("      Count: %u", rows->count);
        DteLogBlankLine();
        for (std::uint32_t i = 0; rows->list != nullptr && i < rows->count; ++i) {
            DteLogRowData(&rows->list[i], 6);
            DteLogBlankLine();
        }
    } else {
        DteLogLine("      <NULL>");
    }
    DteLogInputTail(IntendedList());
}

void Dmi2SetMultipleCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogOutputTail();
}
