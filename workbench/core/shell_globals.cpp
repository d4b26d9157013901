// The workbench's process-wide settings and their reset.
#include "workbench/shell_globals.h"

namespace workbench {

std::uint32_t RestoreConnections = 0;
std::string ConnectionListPath;
std::string DataFileDirectory;
SessionSettingWords SessionSettings;
std::uint32_t CurrentTel = 0;
std::uint32_t TestRunning = 0;

void resetShellGlobals() {
    RestoreConnections = 0;
    ConnectionListPath.clear();
    DataFileDirectory.clear();
    SessionSettings = SessionSettingWords{};
    CurrentTel = 0;
    TestRunning = 0;
}

}  // namespace workbench
