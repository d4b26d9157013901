// The process-wide settings of the workbench: they outlive a session, and the one open session
// owns the session words.
#pragma once

#include <cstdint>
#include <string>

namespace workbench {

// Settings of the application (kept in the profile).
extern std::uint32_t RestoreConnections;
extern std::string ConnectionListPath;
extern std::string DataFileDirectory;

// The session's option words, with the values of a new session.
struct SessionSettingWords {
    std::uint16_t DefaultIterationCount = 1;
    std::uint16_t DefaultMaxSimultaneous = 1;
    std::uint32_t DecimalDisplay = 1;
    std::uint32_t ConfirmUninstalls = 1;
    std::uint32_t ConfirmSessionClosure = 1;
    std::uint32_t EnableTestLogging = 1;
    std::uint32_t TruncateLogFile = 1;
    std::uint32_t EngineOptionWord = 1;
    std::uint32_t DisableAutoAlignment = 0;
    std::uint32_t ReservedSessionWord = 0;
    std::uint32_t LogVolatileData = 1;
    std::uint32_t LogResultsToFile = 0;
    std::uint32_t LogResultsToMonitor = 1;
};
extern SessionSettingWords SessionSettings;

// The session's TEL (an engine handle, 0 for none) and whether it runs.
extern std::uint32_t CurrentTel;
extern std::uint32_t TestRunning;

// Back to the values at program start (tests).
void resetShellGlobals();

}  // namespace workbench
