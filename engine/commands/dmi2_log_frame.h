// The lines that frame every command's SP-log block: the input head and tail, the output head
// and tail.
#pragma once

#include <cstdint>

#include "dmi/dmitypes.h"

struct DteRequestBlock;
struct DteConnection;

// "Command Name:" line, blank, "[Service Provider Input]", the handle and the connection lines.
void DteLogInputHead(const char* name, const DteRequestBlock* block, const DteConnection* connection);
// The intended lines, the input separator and a blank line.
void DteLogInputTail(const std::uint32_t* intended);
// "[Service Provider Output]" and the status lines.
void DteLogOutputHead(DmiErrorStatus status);
// The output separator and a blank line.
void DteLogOutputTail();
