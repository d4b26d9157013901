// Request blocks (the record is public in engine/dte_request.h).
#pragma once

#include "engine/dte_request.h"

// Every member of a block, but not the block itself (for blocks held inside other records).
inline constexpr std::int32_t kDteFreeAllMembers = 0x7F;
