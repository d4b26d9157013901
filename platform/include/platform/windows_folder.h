// The Windows folder and its system folder.
//
// The Windows folder is the value of the environment variable `windir` (either separator works);
// an unset or empty `windir` means there is none. The system folder is its subfolder "SYSTEM":
// an existing subfolder of that name in any letter case is used as it is, else "SYSTEM" is the
// name, so programs that write "SYSTEM" and programs that read "system" meet in one folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `windir` as a native path without a trailing separator ("/" stays "/"); none when unset or empty.
std::optional<std::string> windowsFolder();

// The system folder inside the given Windows folder (native, no trailing separator).
std::string systemFolderIn(std::string_view windowsFolderPath);

// The system folder of `windir`; none when `windir` is unset or empty.
std::optional<std::string> systemFolder();

}  // namespace platform
