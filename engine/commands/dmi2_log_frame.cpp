// The frame lines shared by the command classes' SP-log blocks.
#include "commands/dmi2_log_frame.h"

#include "run/request_block.h"
#include "splog/sp_log.h"

void DteLogInputHead(const char* name, const DteRequestBlock* block, const DteConnection* connection)
{
    DteLogFormat("Command Name:  %s", name);
    DteLogBlankLine();
    DteLogLine("[Service Provider Input]");
    DteLogHandleLine(block != nullptr ? block->target : 0);
    DteLogConnection(connection);
}

void DteLogInputTail(const std::uint32_t* intended)
{
    DteLogIntendedErrors(intended);
    DteLogLine(kDteInputSeparator);
    DteLogBlankLine();
}

void DteLogOutputHead(DmiErrorStatus status)
{
    DteLogLine("[Service Provider Output]");
    DteLogErrorStatus(status);
}

void DteLogOutputTail()
{
    DteLogLine(kDteOutputSeparator);
    DteLogBlankLine();
}
