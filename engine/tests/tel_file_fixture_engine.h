// Support of the TEL file tests: a private temporary folder, whole-file reads and writes, and a
// TEL that holds every part and every value type beside the bytes of its file, worked out by
// hand from the file's layout.
#pragma once

#include "temp_folder_fixture_engine.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dmi/dmitypes.h"
#include "engine/dte_types.h"

struct DteTelCommand;

namespace enginetest {

using Bytes = std::vector<std::uint8_t>;

// A folder made with mkdtemp, removed with its contents at the end.
Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);
// Bytes from hexadecimal pairs; blanks and newlines between them are ignored.
Bytes hexBytes(const std::string& text);

// Two steps: the first of two records, its first record holding every part and a value of
// every data type, its second only a name; the second step one DmiGetVersion record.
DteHandle makeGoldenTel();
// The file of makeGoldenTel, byte by byte.
Bytes goldenBytes();
// Offsets in goldenBytes() of the fields the corruption cases change.
struct GoldenOffsets {
    std::size_t pathLength;       // the path part's length word
    std::size_t valueCount;       // the values part's count word
    std::size_t displaySize;      // the DisplayString value's size word
    std::size_t keyValueType;     // the key list's first value's type word
    std::size_t fileCount;        // the file list's count word
    std::size_t secondRecord;     // the step's second record
    std::size_t secondStep;       // the second step's record
};
GoldenOffsets goldenOffsets();

// A one-record step of the command, for the TELs of other tests.
DteTelCommand* makeRecord(DteCommandCode command, std::uint32_t connectionNumber, DmiId componentId, const char* name);
// Appends a step holding the records (an array from DteInitTelCommands) under the TEL's next key.
void appendStep(DteHandle tel, DteTelCommand* records);

}  // namespace enginetest
