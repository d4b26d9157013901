// The token file: the scanner's lexemes as a doubly linked list of 28-byte token records with
// their texts, in a paged file. Written once by MifTokenize, then walked by the parser's cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "paged_file.h"
#include "scanner.h"

enum MifTokenType : uint32_t {
    kMifTokUnknown = 0,
    kMifTokBof = 1,
    kMifTokCharacter = 2,
    kMifTokIdentifier = 3,
    kMifTokKeyword = 4,
    kMifTokLiteral = 5,
    kMifTokNumber = 6,
    kMifTokEof = 7,
};

inline constexpr uint16_t kMifTokenSignature = 26985;
inline constexpr const char* kMifTokenTitle = "Token Table v1.1";
inline constexpr uint32_t kMifTokenRecordSize = 28;
inline constexpr uint32_t kMifFirstTokenOffset = 90;

struct MifToken {
    uint32_t serial = 0;
    uint32_t line = 0;
    uint32_t column = 0;
    MifTokenType type = kMifTokUnknown;
    uint32_t value = 0;  // Keyword: keyword id; Character..Number: text position; else 0
    MifPagePosition previous = 0;
    MifPagePosition next = 0;
};

std::string_view MifTokenTypeName(uint32_t type);

// Whether a token of this type has a text in the file (Character, Identifier, Literal, Number);
// a keyword keeps only its id.
constexpr bool MifTokenTypeHasText(uint32_t type)
{
    return type == kMifTokCharacter || type == kMifTokIdentifier || type == kMifTokLiteral || type == kMifTokNumber;
}

// Writing.
int MifCreateTokenFile(const std::string& path);  // 0, or 2
uint32_t MifTokenize();                            // highest severity x 1000 so far
void MifCloseTokenFile();

// Reading. A page that cannot be had reports FATAL 4900 at line 0, column 0.
int MifOpenTokenFile(const std::string& path);  // 0, or 1; the cursor stands on BOF
const MifToken& MifCurrentToken();
const MifToken& MifReadNextToken();              // stays on EOF
void MifStepBackToken();                         // stays on BOF
MifPagePosition MifGetTokenPosition();
void MifSetTokenPosition(MifPagePosition position);
// The token at position, or nullptr for position 0 or an unreadable record.
const MifToken* MifReadTokenAt(MifPagePosition position);
// The token's text (types 2 to 6), at most 508 characters; replaced by the next call.
std::string_view MifTokenText(const MifToken& token);
// The first character of the token's text (types 2 to 6), or -1.
int MifTokenFirstChar(const MifToken& token);
// Whether the token's text (at most 508 characters, as MifTokenText gives it) equals text.
bool MifTokenTextEquals(const MifToken& token, std::string_view text);
// The text at a text position, at most 508 characters; replaced by the next call.
std::string_view MifTokenTextAt(MifPagePosition position);
// The same text without a copy where it lies wholly in its page: valid only until the next read
// of a token or a text, or the next message (messages go through the same page cache).
std::string_view MifTokenTextViewAt(MifPagePosition position);
// Copies at most 508 characters of the text at position into piece, advances position past
// them; 1 when the text goes on, else 0.
int MifReadTextPiece(std::string& piece, MifPagePosition& position);
// The whole text at position, cut to page size - 4 characters; replaced by the next call.
// nullptr for position 0.
const MifCountedString* MifTextAtPosition(MifPagePosition position);

// Frees the reader's buffers (start and end of each run).
void MifResetTokenBuffers();
