// Small pieces of the shell: registered message numbers, the program's file version, the
// document strings of the templates and the help library's start-up call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace workbench {

// The same number for the same name (letter case aside) for the life of the process; numbers
// start at 0xC000 as registered window messages do.
unsigned registerMessage(std::string_view name);

// "%d.%d.%d.%d" from the high and low 16 bits of the two file-version words.
std::string formatFileVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant);

// The program's own file version words.
inline constexpr std::uint32_t kProgramVersionMs = 0x00020000;
inline constexpr std::uint32_t kProgramVersionLs = 0x00000015;

// Fields of a template's document strings, separated by line breaks.
enum class DocStringField { WindowTitle, DocName, FileNewName, FilterName, FilterExt, RegFileTypeId, RegFileTypeName };
std::string docStringField(std::string_view docStrings, DocStringField field);

// The help library's function 2, called once at start-up with the help file and 1. It keeps
// the help file's name for the help window; its result means nothing.
int hintlibFunction2(const std::string& helpFile, int value);
const std::string& hintlibHelpFile();

}  // namespace workbench
