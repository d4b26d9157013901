// The 23 DMI commands by their engine command codes, as the test builder and the TEL detail view
// name them.
#pragma once

#include "engine/dte_types.h"

namespace workbench::dmi_command {
inline constexpr DteCommandCode kRegister = 0x1001;
inline constexpr DteCommandCode kUnregister = 0x1002;
inline constexpr DteCommandCode kGetVersion = 0x1003;
inline constexpr DteCommandCode kGetConfig = 0x1004;
inline constexpr DteCommandCode kSetConfig = 0x1005;
inline constexpr DteCommandCode kListComponents = 0x2001;
inline constexpr DteCommandCode kListComponentsByClass = 0x2002;
inline constexpr DteCommandCode kListLanguages = 0x2003;
inline constexpr DteCommandCode kListClassNames = 0x2004;
inline constexpr DteCommandCode kListGroups = 0x2005;
inline constexpr DteCommandCode kListAttributes = 0x2006;
inline constexpr DteCommandCode kGetAttribute = 0x3001;
inline constexpr DteCommandCode kSetAttribute = 0x3002;
inline constexpr DteCommandCode kGetMultiple = 0x3003;
inline constexpr DteCommandCode kSetMultiple = 0x3004;
inline constexpr DteCommandCode kAddRow = 0x3005;
inline constexpr DteCommandCode kDeleteRow = 0x3006;
inline constexpr DteCommandCode kAddComponent = 0x4001;
inline constexpr DteCommandCode kAddLanguage = 0x4002;
inline constexpr DteCommandCode kAddGroup = 0x4003;
inline constexpr DteCommandCode kDeleteComponent = 0x4004;
inline constexpr DteCommandCode kDeleteLanguage = 0x4005;
inline constexpr DteCommandCode kDeleteGroup = 0x4006;

// The four list commands with the description, pragma and maximum-count options.
constexpr bool isListWithOptions(DteCommandCode c) {
    return c == kListComponents || c == kListComponentsByClass || c == kListGroups || c == kListAttributes;
}
// The commands of one attribute (or several) that may name a row.
constexpr bool isAttributeCommand(DteCommandCode c) {
    return c == kGetAttribute || c == kSetAttribute || c == kGetMultiple || c == kSetMultiple;
}
constexpr bool isSetCommand(DteCommandCode c) { return c == kSetAttribute || c == kSetMultiple; }
constexpr bool isMultipleCommand(DteCommandCode c) { return c == kGetMultiple || c == kSetMultiple; }
// The commands that send install files.
constexpr bool isFileCommand(DteCommandCode c) { return c == kAddComponent || c == kAddLanguage || c == kAddGroup; }
}  // namespace workbench::dmi_command
