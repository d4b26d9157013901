// The wrong arguments (user-intended errors) the test builder can give a TEL command.
#pragma once

#include <cstdint>

#include "engine/dte_tel.h"

// The codes for the record's command, ended by 0, in an engine buffer that the next call
// replaces; null for an unknown command or no record.
const std::uint32_t* DteGetIntendedErrors(const DteTelCommand* command);
