// The test log's options, as the submit dialog hands them to the engine before a run.
#pragma once

#include <cstdint>

struct DteLogOptions {
    std::uint16_t showVolatile = 0;  // handles and connection names written as they are
    std::uint16_t logToFile = 0;
    std::uint16_t logToMonitor = 0;  // lines sent on channel 4
    std::uint16_t truncate = 0;      // empty the file first
    const char* fileName = nullptr;  // null: veltlog.log in the user's data folder
};

// 1 on success; 0 when the name cannot be kept or the file cannot be opened.
std::uint16_t DteSetLogOptions(const DteLogOptions* options);
std::uint16_t DteShowVolatile();
std::uint16_t DteLogToFile();
std::uint16_t DteLogToMonitor();
// The log file's name in use (empty while logging to file is off).
const char* DteLogFileName();
