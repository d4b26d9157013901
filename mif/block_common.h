// Small helpers shared by the block parsers.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "model.h"
#include "parser.h"
#include "token_file.h"

inline std::string MifEntryString(const MifMatchEntry& entry) {
    return std::string(MifEntryText(entry));
}

inline bool MifIsKeyword(const MifMatchEntry& entry, MifKeywordId id) {
    return entry.type == kMifTokKeyword && entry.value == id;
}

// A Description or Pragma statement (parse is MifParseDescription or MifParsePragma) into the
// text position at *position; true when it matched. The statement's text is kept in the model
// while its token page is at hand.
inline bool MifParseTextStatement(MifMatch* (*parse)(std::uint32_t*), std::uint32_t* position) {
    if (parse(position)->matched == 0) return false;
    MifModel& model = MifCurrentModel();
    if (*position != 0 && !model.keptText(*position)) {
        const MifCountedString* text = MifTextAtPosition(*position);
        if (text != nullptr) model.keepText(*position, *text);
    }
    return true;
}

// ERROR, the current subject, error number, at the entry.
inline void MifBlockError(const MifMatchEntry& at, std::uint16_t errorNumber) {
    MifReportAt(at, MifBlockCode(kMifSeverityError, errorNumber));
}

inline void MifBlockMessage(const MifMatchEntry& at, std::uint16_t severity,
                            std::uint16_t errorNumber) {
    MifReportAt(at, MifBlockCode(severity, errorNumber));
}

// The token after the one under the cursor (the cursor moves there).
inline MifMatchEntry MifNextEntry() {
    MifReadNextToken();
    return MifCurrentEntry();
}

// FATAL "Out of memory" of a block, at line 0 and column 0; ends the parse.
[[noreturn]] inline void MifOutOfMemory(std::uint16_t subjectBase, std::uint16_t errorNumber) {
    MifReportAt(MifMatchEntry{}, MifCode(kMifSeverityFatal, subjectBase, errorNumber));
    throw MifFatalStop{};  // not reached: a FATAL report ends the pass
}

// Runs a block parser; a failed allocation inside it becomes the block's FATAL message.
template <typename Body>
auto MifGuardMemory(std::uint16_t subjectBase, std::uint16_t errorNumber, Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        MifOutOfMemory(subjectBase, errorNumber);
    }
}

inline constexpr std::uint16_t kMifErrExpectingStatement = 15;
inline constexpr std::uint16_t kMifErrExpectingBlock = 16;
inline constexpr std::uint16_t kMifErrExpectingOverlay = 18;
inline constexpr std::uint16_t kMifErrExpectingValue = 19;
inline constexpr std::uint16_t kMifErrIllegalSize = 20;
inline constexpr std::uint16_t kMifErrMissingStatements = 21;
inline constexpr std::uint16_t kMifErrTypeMissing = 23;
inline constexpr std::uint16_t kMifErrValueMissing = 24;
inline constexpr std::uint16_t kMifErrSizeMissing = 25;
inline constexpr std::uint16_t kMifErrNoGroups = 26;
inline constexpr std::uint16_t kMifErrNoAttributes = 27;
inline constexpr std::uint16_t kMifErrConflict = 28;
inline constexpr std::uint16_t kMifErrExpectingParen = 33;
inline constexpr std::uint16_t kMifErrExpectingTemplate = 34;
inline constexpr std::uint16_t kMifErrTooManyValues = 35;
inline constexpr std::uint16_t kMifErrExpectingComma = 36;
inline constexpr std::uint16_t kMifErrWriteOnly = 37;
inline constexpr std::uint16_t kMifErrExpectingEnvironment = 40;
inline constexpr std::uint16_t kMifErrComponentIdGroup = 41;
inline constexpr std::uint16_t kMifErrNoKeyStatement = 42;
inline constexpr std::uint16_t kMifErrUnusedTemplate = 43;
inline constexpr std::uint16_t kMifErrMixedRow = 44;
inline constexpr std::uint16_t kMifErrKeyNotUnique = 45;
inline constexpr std::uint16_t kMifErrNoDefault = 46;
inline constexpr std::uint16_t kMifErrExpectingId = 10;
