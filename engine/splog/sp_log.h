// The SP log: the test log file, the line writer and the printers of the DMI structures that
// the command classes use for their input and output lines. Only the logger thread writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dmi/dmitypes.h"
#include "engine/dte_log.h"
#include "engine/dte_types.h"

struct DteConnection;

// Lines are built in buffers of this many characters at most.
inline constexpr std::size_t kDteLogLineMax = 4096;
// A body longer than this (less its indent) is written alone, cut to this length.
inline constexpr int kDteLogBodyMax = 4086;

inline constexpr std::string_view kDteInputSeparator =
    "-----------------------------------------------------------------------------";
inline constexpr std::string_view kDteOutputSeparator =
    "++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++";

// 1 when the file is open (nothing is opened while logging to file is off).
std::uint16_t DteOpenLogFile();
// Closes the file, handing everything written to it; the logger does so at the end of each pass,
// so another program can read the log between passes.
void DteCloseLogFile();

// Writes the text and "\n" to the open file, and sends it to the Test Monitor; each when its
// switch is on.
void DteLogLine(std::string_view text);
// printf-style line, cut to kDteLogLineMax - 1 characters.
void DteLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "\n" to the file, " " to the Test Monitor.
void DteLogBlankLine();

// Where the Test Monitor lines go; the channel module's sender unless a test replaces it.
using DteMonitorSender = std::uint16_t (*)(const char* line);
void DteSetMonitorSender(DteMonitorSender sender);

// The connection's names and number as the log shows them.
struct DteLogConnectionView {
    bool present = false;
    const char* target = nullptr;
    const char* rpcType = nullptr;
    const char* transport = nullptr;
    std::uint32_t number = 0;
};
DteLogConnectionView DteLogViewOf(const DteConnection* connection);
void DteLogConnectionLines(const DteLogConnectionView& view);

// The printers.
void DteLogConnection(const DteConnection* connection);
void DteLogErrorStatus(DteStatus status);
void DteLogIntendedErrors(const std::uint32_t* list);
void DteLogSubmitWarning(const char* commandName, std::uint32_t connectionNumber);
void DteLogDmiString(const DmiString* string, int indent);
void DteLogOctetString(const DmiString* string, int indent);
void DteLogDataUnion(const DmiDataUnion* value, int indent);
void DteLogAttributeValues(const DmiAttributeValues* values, int indent);
std::uint16_t DteLogFileType(std::uint32_t type);
void DteLogFileDataList(const DmiFileDataList* list);
void DteLogRowData(const DmiRowData* row, int indent);
void DteLogRowRequest(const DmiRowRequest* request);

// "  handle:  0x%X", or VOLATILE when volatile values are hidden.
void DteLogHandleLine(std::uint32_t handle);
// The DMI status the SP is expected to return for an intended error.
std::uint32_t DteIntendedErrorShownAs(std::uint32_t code);
// The escaped body of an octet string (exposed for tests).
std::string DteEscapeOctets(const DmiString* string);
