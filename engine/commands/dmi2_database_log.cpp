// The SP-log lines of DmiAddComponent, DmiAddLanguage, DmiAddGroup, DmiDeleteComponent,
// DmiDeleteLanguage and DmiDeleteGroup.
#include "commands/dmi2_database_commands.h"
#include "commands/dmi2_log_frame.h"
#include "engine/dte_request.h"
#include "splog/sp_log.h"

namespace {

void logCompId(const char* label, const DteRequestBlock* block)
{
    const DmiId id = block != nullptr ? block->componentId : 0;
    DteLogFormat("  %s0x%X (%u)", label, id, id);
}

void logFiles(const DteRequestBlock* block)
{
    DteLogLine("  fileData:");
    DteLogFileDataList(block != nullptr ? block->files : nullptr);
    DteLogLine("  end fileData");
}

void logNotSent(DmiErrorStatus status)
{
    if (status == kDteNoUnlistedFileType) {
        DteLogLine("  !! The Service Provider lists every file type: no unlisted type to send, the command was not sent.");
        DteLogBlankLine();
    }
}

}  // namespace

void Dmi2AddCmdBase::LogErrors() const
{
    DteLogLine("  errors:");
    DteLogLine("    [DmiStringList]");
    if (errors != nullptr) {
        DteLogFormat("      Error Messages Count:  %u", errors->count);
        for (std::uint32_t i = 0; errors->list != nullptr && i < errors->count; ++i) {
            DteLogDmiString(errors->list[i], 8);
        }
    } else {
        DteLogLine("      Error Messages Count:  0");
    }
    DteLogLine("  end errors");
}

void Dmi2AddComponentCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiAddComponent", block, connection);
    DteLogBlankLine();
    logFiles(block);
    DteLogInputTail(IntendedList());
}

void Dmi2AddComponentCmd::LogOutput() const
{
    DteLogOutputHead(status);
    logNotSent(status);
    DteLogFormat("  compId:  0x%X (%u)", componentId, componentId);
    DteLogBlankLine();
    LogErrors();
    DteLogOutputTail();
}

void Dmi2AddLanguageCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiAddLanguage", block, connection);
    DteLogBlankLine();
    logFiles(block);
    logCompId("compId:  ", block);
    DteLogInputTail(IntendedList());
}

void Dmi2AddLanguageCmd::LogOutput() const
{
    DteLogOutputHead(status);
    logNotSent(status);
    LogErrors();
    DteLogOutputTail();
}

void Dmi2AddGroupCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiAddGroup", block, connection);
    DteLogBlankLine();
    logFiles(block);
    logCompId("compId:  ", block);
    DteLogInputTail(IntendedList());
}

void Dmi2AddGroupCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogFormat("  groupId:  0x%X (%u)", groupId, groupId);
    DteLogBlankLine();
    LogErrors();
    DteLogOutputTail();
}

void Dmi2DeleteComponentCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiDeleteComponent", block, connection);
    DteLogBlankLine();
    logCompId("compId:  ", block);
    DteLogInputTail(IntendedList());
}

void Dmi2DeleteComponentCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogOutputTail();
}

void Dmi2DeleteLanguageCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiDeleteLanguage", block, connection);
    DteLogBlankLine();
    DteLogLine("  language:  ");
    DteLogDmiString(block != nullptr ? block->language : nullptr, 4);
    logCompId("compId:  ", block);
    DteLogInputTail(IntendedList());
}

void Dmi2DeleteLanguageCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogOutputTail();
}

void Dmi2DeleteGroupCmd::LogInput(const DteRequestBlock* block, const DteConnection* connection) const
{
    DteLogInputHead("DmiDeleteGroup", block, connection);
    DteLogBlankLine();
    logCompId("compId:   ", block);
    const DmiId group = block != nullptr ? block->groupId : 0;
    DteLogFormat("  groupId:  0x%X (%u)", group, group);
    DteLogInputTail(IntendedList());
}

void Dmi2DeleteGroupCmd::LogOutput() const
{
    DteLogOutputHead(status);
    DteLogOutputTail();
}
