// Whole files as bytes, for the workbench's small text files (reports, connection lists).
// Paths may use '\' or '/'.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace workbench {

// Creates (or truncates) the file and writes the bytes; false when it could not be created or
// written, with the system's reason in `reason` when given ("Permission denied", ...).
bool writeFileBytes(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

// The text of a box that tells a file was not written: the path, then "The <what> could not be
// written: <reason>."
std::string fileNotWrittenText(std::string_view path, std::string_view what, std::string_view reason);

// The file's bytes, at most `limit` + 1 of them (so that a larger file shows as larger);
// nothing when it cannot be opened.
std::optional<std::string> readFileBytes(const std::string& path, std::size_t limit);

}  // namespace workbench
