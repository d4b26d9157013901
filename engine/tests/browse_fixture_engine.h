// MIF texts and helpers for the tests of the list commands, the browse scan and the window
// queries: components installed into an in-process SP through the client library.
#pragma once

#include <cstdint>
#include <string>

#include "dmi/dmitypes.h"

namespace enginetest {

// A component with a description and a pragma; group 2 is a table keyed by attributes 1, 2 and
// 5 with an enumerated, a write-only and a DisplayString(64) attribute; group 3 has one
// read-only attribute.
extern const char* const kBrowseMif;

// A small component named `name` with `groups` groups of `attributes` Integer attributes each
// (group 1 the ComponentID group).
std::string generatedMif(const std::string& name, std::uint32_t groups, std::uint32_t attributes);

// Installs MIF text on the SP of the handle; the new component id, 0 on failure (with the status
// in `status` and the SP's messages in `messages` when given).
DmiId installMif(DmiHandle handle, const std::string& text, DmiErrorStatus* status = nullptr,
                 std::string* messages = nullptr);

}  // namespace enginetest
