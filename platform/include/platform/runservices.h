// The programs that start with the system: what Windows did at boot with the RunServices key,
// this step does on request. Every REG_SZ value of the key is a command line; its program is
// started as a detached process with the rest of the line as its arguments.
//
// A command line's program is its first word, or the text between a leading pair of double
// quotes; the remaining words (double quotes group blanks) are its arguments. A program named
// without a folder is looked for, ignoring letter case, in the system folder, then in the Windows
// folder, then in the folders of PATH; one with a folder is taken as it stands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/registry.h"

namespace platform {

inline constexpr std::string_view kRunServicesKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunServices";

struct CommandLine {
    std::string program;
    std::vector<std::string> arguments;
};

CommandLine splitCommandLine(std::string_view command);

// The path of an executable program as described above; none when it is not found.
std::optional<std::string> resolveProgram(std::string_view program);

struct ServiceStart {
    std::string valueName;
    std::string command;  // the value's text
    std::string program;  // the resolved program, "" when none was found
    pid_t pid = -1;       // the started process, -1 when it did not start
    int error = 0;        // errno of a start that failed (ENOENT when the program is missing)
};

// Starts the program of every REG_SZ value of the RunServices key, in value order. A missing key
// gives NotFound and starts nothing. The caller may wait for the started processes or leave them.
RegStatus startRunServices(const Registry& registry, std::vector<ServiceStart>& starts);

// Makes the places a Windows system has from its own setup: the Windows folder of `windir` with
// its system folder, and the RunServices key. False with a message when `windir` is not set
// (then nothing is made) or when one of them cannot be made.
bool prepareSystemPlaces(Registry& registry, std::string& error);

}  // namespace platform
