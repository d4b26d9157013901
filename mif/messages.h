// Message codes of the compiler and the message listing (.err) of a compile run.
//
// A code is severity x 1000 + subject base + error number. MifReportMessage writes one line per
// message into the listing, keeps the run's highest severity, and for a FATAL code ends the
// current pass by throwing MifFatalStop, which the tokenizer and the parser catch at their pass
// boundary (it never leaves the compiler).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "mif/mif.h"

// Subject bases.
inline constexpr uint16_t kMifSubjectComment = 100;
inline constexpr uint16_t kMifSubjectEscape = 200;
inline constexpr uint16_t kMifSubjectLiteral = 300;
inline constexpr uint16_t kMifSubjectSource = 400;
inline constexpr uint16_t kMifSubjectAttribute = 500;
inline constexpr uint16_t kMifSubjectEnum = 550;
inline constexpr uint16_t kMifSubjectComponent = 600;
inline constexpr uint16_t kMifSubjectTable = 650;
inline constexpr uint16_t kMifSubjectGroup = 700;
inline constexpr uint16_t kMifSubjectKey = 750;
inline constexpr uint16_t kMifSubjectPath = 800;
inline constexpr uint16_t kMifSubjectTableTemplate = 850;
inline constexpr uint16_t kMifSubjectFile = 900;

// Error numbers used by the framework (the full table is in messages.cpp).
inline constexpr uint16_t kMifErrIllegalCharacter = 1;
inline constexpr uint16_t kMifErrIllegalDigit = 2;
inline constexpr uint16_t kMifErrIllegalValue = 3;
inline constexpr uint16_t kMifErrUnexpectedEof = 6;
inline constexpr uint16_t kMifErrExpectingComponent = 8;
inline constexpr uint16_t kMifErrExpectingClassNameId = 11;
inline constexpr uint16_t kMifErrExpectingEquals = 12;
inline constexpr uint16_t kMifErrExpectingLiteral = 13;
inline constexpr uint16_t kMifErrExpectingInteger = 14;
inline constexpr uint16_t kMifErrNotImplemented = 30;
inline constexpr uint16_t kMifErrDuplicate = 29;
inline constexpr uint16_t kMifErrExpectingEnd = 17;
inline constexpr uint16_t kMifErrOutOfMemory = 32;

// Message codes fixed by the scanner, the token file and the driver.
inline constexpr MifMessageCode kMifMsgFileFault = 4900;  // I/O failure on a compiler file

constexpr MifMessageCode MifCode(uint16_t severity, uint16_t subjectBase, uint16_t errorNumber)
{
    return static_cast<MifMessageCode>(severity * 1000u + subjectBase + errorNumber);
}

// Thrown by MifReportMessage for a FATAL code; caught by MifTokenize and MifParse only.
struct MifFatalStop {
    uint32_t value = 4000;
};

// code / 1000 when that is 1 to 4, else 0.
uint16_t MifSeverityLevel(MifMessageCode code);
// MifSeverityLevel x 1000, a level of 0 counted as 4.
uint32_t MifSeverityValue(MifMessageCode code);
std::string_view MifSubjectName(MifMessageCode code);
std::string_view MifErrorText(MifMessageCode code);
std::string_view MifSeverityName(MifMessageCode code);

// The listing line of one message, with its CR LF.
std::string MifFormatMessageLine(uint32_t line, uint32_t column, MifMessageCode code);

// Clears the message state: no listing, write position 0, highest severity 0.
void MifResetMessages();

// Creates the listing as a plain paged file: 0, or 2.
int MifCreateErrFile(const std::string& path);

// Cuts the listing to the bytes written, closes it, removes it when nothing was written: 0 or 2.
int MifCloseErrFile();

// Writes one message line into the listing and records its severity: 0, or 2 when the line
// could not be written. For a FATAL code (value 4000) it throws MifFatalStop after writing.
int MifReportMessage(uint32_t line, uint32_t column, MifMessageCode code);

// The highest severity x 1000 of the run.
uint32_t MifHighestSeverity();

// Decimal digits of value without leading zeros.
std::string MifUlongToText(uint32_t value);
