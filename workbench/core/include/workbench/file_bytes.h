// Whole files as bytes, for the workbench's small text files (reports, connection lists).
// Paths may use '\' or '/'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace workbench {

// Creates (or truncates) the file and writes the bytes; false when it could not be written.
bool writeFileBytes(const std::string& path, std::string_view bytes);

// The file's bytes, at most `limit` + 1 of them (so that a larger file shows as larger);
// nothing when it cannot be opened.
std::optional<std::string> readFileBytes(const std::string& path, std::size_t limit);

}  // namespace workbench
