// The submit dialog's values and the engine records of a submission.
#include "workbench/tel_submit.h"

#include "workbench/session_paths.h"
#include "workbench/shell_globals.h"

namespace workbench {

SubmitDialogValues submitDialogPresets() {
    SubmitDialogValues v;
    v.iterationCount = SessionSettings.DefaultIterationCount;
    v.maxSimultaneous = SessionSettings.DefaultMaxSimultaneous;
    v.disableResultLogging = SessionSettings.EnableTestLogging == 0;
    return v;
}

void takeSubmitDialogValues(const SubmitDialogValues& v) {
    SessionSettings.DefaultIterationCount = static_cast<std::uint16_t>(v.iterationCount);
    SessionSettings.DefaultMaxSimultaneous = static_cast<std::uint16_t>(v.maxSimultaneous);
    SessionSettings.EnableTestLogging = v.disableResultLogging ? 0 : 1;
}

bool submitAsksForLogFile() { return SessionSettings.LogResultsToFile != 0 && SessionSettings.EnableTestLogging != 0; }

SubmitPlan::SubmitPlan(const std::string& logPath, DteHandle tel, std::uint32_t iterationCount,
                       std::uint32_t maxSimultaneous)
    : logFile_(absolutePath(logPath)) {
    const bool logging = SessionSettings.EnableTestLogging != 0;
    log_.showVolatile = SessionSettings.LogVolatileData != 0;
    log_.logToFile = logging && SessionSettings.LogResultsToFile != 0;
    log_.logToMonitor = logging && SessionSettings.LogResultsToMonitor != 0;
    log_.truncate = SessionSettings.TruncateLogFile != 0;
    log_.fileName = logFile_.empty() ? nullptr : logFile_.c_str();

    record_.tel = tel;
    record_.iterationCount = static_cast<std::uint16_t>(iterationCount);
    record_.maxSimultaneous = static_cast<std::uint16_t>(maxSimultaneous);
    if (!DataFileDirectory.empty()) {
        DataFileDirectory = withTrailingSeparator(DataFileDirectory);
        dataDirectory_ = withTrailingSeparator(absolutePath(DataFileDirectory));
        record_.dataFileDirectory = dataDirectory_.c_str();
    }
}

}  // namespace workbench
