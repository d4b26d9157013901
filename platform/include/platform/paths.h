// Path helpers: names from files and dialogs may use '\' or '/' as separators.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct PathParts {
    std::string folder;     // up to and including the last separator ("" when none)
    std::string name;       // file name without its extension
    std::string extension;  // with its dot (".MIF"), "" when none
};

// True for '\' and '/'.
bool isSeparator(char c);

// Splits a path into folder, base name and extension; a dot in a folder name is no extension.
PathParts splitPath(std::string_view path);

// The path as the host opens it: every '\' becomes '/'.
std::string nativePath(std::string_view path);

// The path with its extension replaced (ext with or without its dot; "" removes it).
std::string changeExtension(std::string_view path, std::string_view ext);

// Joins a folder and a name with one separator between them.
std::string joinPath(std::string_view folder, std::string_view name);

// Upper-case copy for comparisons and display only, never for opening files.
std::string upperCopy(std::string_view text);

// Case-insensitive equality of two byte strings (ASCII letters only fold).
bool equalsNoCase(std::string_view a, std::string_view b);

// Finds an existing file whose name matches the path's last component case-insensitively, in
// the path's folder. Returns the native path of the exact match first, else of the first
// case-insensitive match, else nothing.
std::optional<std::string> findNoCase(std::string_view path);

// True when the file exists (after native conversion).
bool fileExists(std::string_view path);

}  // namespace platform
