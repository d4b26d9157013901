// The SP log's options, its file and its line writer.
#include "splog/sp_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/paths.h"
#include "startup/startup_steps.h"

#include "connections/notify_channel.h"

namespace {

struct LogState {
    std::atomic<std::uint16_t> showVolatile{0};
    std::atomic<std::uint16_t> logToFile{0};
    std::atomic<std::uint16_t> logToMonitor{0};
    std::atomic<std::uint16_t> truncate{0};
    std::mutex nameMutex;  // the name is set on the user-interface thread, read by the logger
    std::string fileName;
    std::FILE* file = nullptr;  // open only during one pass of the logger
    std::atomic<DteMonitorSender> monitor{&DteSendMonitorLine};
};

LogState& state()
{
    static LogState instance;
    return instance;
}

// The default log: veltlog.log in the user's data folder.
std::string dataFolder()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        return platform::joinPath(data, "velt2");
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return platform::joinPath(home, ".local/share/velt2");
    }
    return std::string(1, '.');
}

std::string defaultLogPath()
{
    const std::string folder = dataFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return platform::joinPath(folder, "veltlog.log");
}

}  // namespace

std::uint16_t DteSetLogOptions(const DteLogOptions* options)
{
    LogState& s = state();
    std::lock_guard lock(s.nameMutex);
    s.fileName.clear();
    if (options == nullptr) {
        s.logToFile.store(0);
        s.logToMonitor.store(0);
        return 0;
    }
    s.showVolatile.store(options->showVolatile);
    s.logToFile.store(options->logToFile);
    s.logToMonitor.store(options->logToMonitor);
    s.truncate.store(options->truncate);
    if (options->logToFile == 0) {
        return 1;
    }
    s.fileName = options->fileName != nullptr ? platform::nativePath(options->fileName) : defaultLogPath();
    std::FILE* f = std::fopen(s.fileName.c_str(), options->truncate != 0 ? "w" : "a");
    if (f == nullptr) {
        return 0;
    }
    std::fclose(f);
    return 1;
}

std::uint16_t DteShowVolatile() { return state().showVolatile.load(); }
std::uint16_t DteLogToFile() { return state().logToFile.load(); }
std::uint16_t DteLogToMonitor() { return state().logToMonitor.load(); }

const char* DteLogFileName()
{
    LogState& s = state();
    std::lock_guard lock(s.nameMutex);
    return s.fileName.c_str();
}

void DteFreeLogFileName()
{
    LogState& s = state();
    DteCloseLogFile();
    std::lock_guard lock(s.nameMutex);
    s.fileName.clear();
    s.fileName.shrink_to_fit();
}

std::uint16_t DteOpenLogFile()
{
    LogState& s = state();
    if (s.file != nullptr) {
        return 1;
    }
    if (s.logToFile.load() == 0) {
        return 0;
    }
    std::lock_guard lock(s.nameMutex);
    if (s.fileName.empty()) {
        return 0;
    }
    s.file = std::fopen(s.fileName.c_str(), "a");
    return s.file != nullptr ? 1 : 0;
}

void DteCloseLogFile()
{
    LogState& s = state();
    if (s.file != nullptr) {
        std::fclose(s.file);
        s.file = nullptr;
    }
}

void DteSetMonitorSender(DteMonitorSender sender)
{
    state().monitor.store(sender != nullptr ? sender : &DteSendMonitorLine);
}

void DteLogLine(std::string_view text)
{
    LogState& s = state();
    if (text.size() >= kDteLogLineMax) {
        text = text.substr(0, kDteLogLineMax - 1);
    }
    if (s.logToFile.load() != 0 && s.file != nullptr) {
        std::fwrite(text.data(), 1, text.size(), s.file);
        std::fputc('\n', s.file);
    }
    if (s.logToMonitor.load() != 0) {
        // The monitor takes a NUL-terminated copy (a body need not end with NUL).
        std::string line(text);
        s.monitor.load()(line.c_str());
    }
}

void DteLogFormat(const char* format, ...)
{
    char line[kDteLogLineMax];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) {
        return;
    }
    const std::size_t length = static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1;
    DteLogLine(std::string_view(line, length));
}

void DteLogBlankLine()
{
    LogState& s = state();
    if (s.logToFile.load() != 0 && s.file != nullptr) {
        std::fputc('\n', s.file);
    }
    if (s.logToMonitor.load() != 0) {
        s.monitor.load()(" ");
    }
}
