// What a submission of the session's TEL hands the engine: the submit dialog's presets and
// answers, the log options and the submit record, built from the session settings. Paths given
// to the engine are absolute.
#pragma once

#include <cstdint>
#include <string>

#include "engine/dte_log.h"
#include "engine/dte_run.h"

namespace workbench {

struct SubmitDialogValues {
    std::uint32_t iterationCount = 0;
    std::uint32_t maxSimultaneous = 0;
    bool disableResultLogging = false;
};

// The dialog's presets: the session's default counts; logging disabled when test logging is off.
SubmitDialogValues submitDialogPresets();
// The entered values become the session's defaults; test logging is on unless disabled.
void takeSubmitDialogValues(const SubmitDialogValues& values);
// True when the tester is asked for the log file (logging to file, and test logging on).
bool submitAsksForLogFile();

// The engine's records for one submission. The records point into the texts of this object, so
// it is neither copied nor moved.
class SubmitPlan {
public:
    // Reads the session settings, the log path and DataFileDirectory; a data-file directory
    // without a trailing separator gains one (in DataFileDirectory too).
    SubmitPlan(const std::string& logPath, DteHandle tel, std::uint32_t iterationCount,
               std::uint32_t maxSimultaneous);
    SubmitPlan(const SubmitPlan&) = delete;
    SubmitPlan& operator=(const SubmitPlan&) = delete;

    const DteLogOptions& logOptions() const { return log_; }
    const DteSubmitRecord& record() const { return record_; }
    const std::string& logFile() const { return logFile_; }
    const std::string& dataDirectory() const { return dataDirectory_; }

private:
    std::string logFile_;
    std::string dataDirectory_;
    DteLogOptions log_;
    DteSubmitRecord record_;
};

}  // namespace workbench
