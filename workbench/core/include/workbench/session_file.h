// The session file (.SSN): the session's option words, the test log's name and the session
// notes, as the class library's archive wrote them: the document's own fields only, no header.
//
// Layout (little-endian):
//   offset  size  field
//   0       2     revision word: 0xC000 as written (bits 14 and 15 mark this layout, bits 0-13
//                 are the revision number, 0)
//   2       2     DefaultIterationCount
//   4       2     DefaultMaxSimultaneous
//   6       2     DecimalDisplay
//   8       2     ConfirmUninstalls
//   10      2     ConfirmSessionClosure
//   12      2     EnableTestLogging
//   14      2     TruncateLogFile
//   16      2     EngineOptionWord
//   18      2     DisableAutoAlignment
//   20      2     ReservedSessionWord
//   22      2     LogVolatileData
//   24      2     LogResultsToFile
//   26      2     LogResultsToMonitor
//   28      var   log path, a counted string
//   var     var   session notes, a counted string (line breaks kept as CR LF)
//
// Counted string: the length as one byte when below 255; else 0xFF and a u16 length when below
// 0xFFFE; else 0xFF, the u16 0xFFFF and a u32 length; then the bytes, no terminating zero.
//
// Older layout: a first word with bits 14 and 15 both clear is no revision word but
// DefaultIterationCount itself; the other twelve words and the two strings follow (every offset
// 2 smaller). A first word with either bit set is taken as a revision word, so an old file whose
// iteration count is 0x4000 or more cannot be told from a new one and reads as one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "workbench/shell_globals.h"

namespace workbench {

inline constexpr std::uint16_t kSessionRevisionWord = 0xC000;
inline constexpr std::size_t kSessionWordCount = 13;
// Larger session files are refused unread.
inline constexpr std::size_t kMaxSessionFileBytes = 64u << 20;

struct SessionFileContents {
    bool olderLayout = false;     // read without a revision word
    std::uint16_t revision = 0;   // bits 0-13 of the revision word (0 for the older layout)
    std::array<std::uint16_t, kSessionWordCount> words{};  // in the layout's order
    std::string logPath;
    std::string notes;
};

// NamedLikeItsTel: a session named X.TEL, whose TEL file would be written over it.
enum class SessionFileStatus { Ok, Truncated, TooLarge, CannotOpen, CannotWrite, NamedLikeItsTel };

// The file's bytes: always the revision word 0xC000 first, whatever the contents' revision.
std::vector<std::uint8_t> encodeSessionFile(const SessionFileContents& contents);
// Reads within the bytes given; Truncated when a field runs past their end (bytes after the
// notes are ignored).
SessionFileStatus decodeSessionFile(std::span<const std::uint8_t> bytes, SessionFileContents& out);

// The words of the settings, each cut to its low 16 bits, in the layout's order.
std::array<std::uint16_t, kSessionWordCount> sessionWordsOf(const SessionSettingWords& settings);
// The settings as read from a file: the words in the layout's order, except that the engine
// option word always becomes 1.
SessionSettingWords sessionSettingsFromWords(const std::array<std::uint16_t, kSessionWordCount>& words);

// Whole files. The write goes to a new file beside the target, then replaces it, so a failed
// save never leaves a half-written session.
SessionFileStatus readSessionFile(const std::string& path, SessionFileContents& out);
SessionFileStatus writeSessionFile(const std::string& path, const SessionFileContents& contents);

// The class library's text for a failed read or write of the file at the path.
std::string sessionFileErrorText(SessionFileStatus status, const std::string& path);

}  // namespace workbench
