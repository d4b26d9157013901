// The token file: the scanner's lexemes as a doubly linked list of 28-byte token records with
// their texts, in a paged file. Written once by MifTokenize, then walked by the parser's cursor.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "le_fields.h"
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

// Reading. A page that cannot be had reports FATAL 4900 at line 0, column 0. The parser's most
// frequent steps (the current token, the next one, a text or first character in the page at
// hand) are defined at the end of this header, so that the parsers take them inline.
int MifOpenTokenFile(const std::string& path);  // 0, or 1; the cursor stands on BOF
inline const MifToken& MifCurrentToken();
inline const MifToken& MifReadNextToken();       // stays on EOF
void MifStepBackToken();                         // stays on BOF
MifPagePosition MifGetTokenPosition();
void MifSetTokenPosition(MifPagePosition position);
// The token at position, or nullptr for position 0 or an unreadable record.
const MifToken* MifReadTokenAt(MifPagePosition position);
// The token's text (types 2 to 6), at most 508 characters; replaced by the next call.
std::string_view MifTokenText(const MifToken& token);
// The first character of the token's text (types 2 to 6), or -1.
inline int MifTokenFirstChar(const MifToken& token);
// Whether the token's text (at most 508 characters, as MifTokenText gives it) equals text.
bool MifTokenTextEquals(const MifToken& token, std::string_view text);
// The text at a text position, at most 508 characters; replaced by the next call.
std::string_view MifTokenTextAt(MifPagePosition position);
// The same text without a copy where it lies wholly in its page: valid only until the next read
// of a token or a text, or the next message (messages go through the same page cache).
inline std::string_view MifTokenTextViewAt(MifPagePosition position);
// Copies at most 508 characters of the text at position into piece, advances position past
// them; 1 when the text goes on, else 0.
int MifReadTextPiece(std::string& piece, MifPagePosition& position);
// The whole text at position, cut to page size - 4 characters; replaced by the next call.
// nullptr for position 0.
const MifCountedString* MifTextAtPosition(MifPagePosition position);

// Frees the reader's buffers (start and end of each run).
void MifResetTokenBuffers();

// ---- the reader's common steps ----------------------------------------------------------------

// Module state of the token file that the inline steps use (the rest stays in token_file.cpp).
namespace mif_token_detail {

// The token file's page that was the cache's most recently used one after the last page pointer
// taken by the token file. While the cache's front stamp is unchanged it still is, and its bytes
// are reached without asking the cache again (which would change nothing). Pointers for writing
// are taken from it only when it was itself taken for writing (its page is then marked dirty).
struct PageWindow {
    uint8_t* pageStart = nullptr;
    uint16_t page = 0;
    bool dirty = false;
    uint64_t stamp = 0;
};

// The parser's cursor over the open token file.
struct Cursor {
    uint32_t pageSize = kMifDefaultPageSize;  // of the open file
    MifPagePosition current = 0;
    MifPagePosition loaded = 0;  // position of the copy in `token`
    // The parsers read a token's fields in pairs right after it was read: aligned so that the
    // copy's stores cover those pairs (see decodeRecord).
    alignas(8) MifToken token;
};

extern PageWindow gWindow;
extern Cursor gCursor;

// The whole steps, for every case the inline ones leave.
const MifToken& loadCurrentSlowly();
const MifToken& readNextTokenSlowly();
int firstCharSlowly(const MifToken& token);
std::string_view textViewSlowly(MifPagePosition position);

// Whether the window holds the page for reading without asking the cache. A window that
// matches the front stamp holds a page (an empty window has stamp 0).
inline bool windowHoldsPage(uint16_t page)
{
    return gWindow.stamp == MifPageCacheFrontStamp() && gWindow.page == page;
}

// Every field is read before any is stored, so that the stores can go out in wide pieces: a read
// that spans two narrow stores still in flight would have to wait for them.
inline void decodeRecord(const uint8_t* p, MifToken& out)
{
    MifToken t;
    t.serial = getU32(p);
    t.line = getU32(p + 4);
    t.column = getU32(p + 8);
    t.type = static_cast<MifTokenType>(getU32(p + 12));
    t.value = getU32(p + 16);
    t.previous = MifMakePosition(getU16(p + 20), getU16(p + 22));
    t.next = MifMakePosition(getU16(p + 24), getU16(p + 26));
    out = t;
}

// Whether the record at `later` lies further on in the file than the record at `earlier`, for
// two records that each lie wholly inside their page: then the order of (page, offset) is the
// order in the file.
inline bool liesAfter(MifPagePosition later, MifPagePosition earlier)
{
    return std::rotl(later, 16) > std::rotl(earlier, 16);
}

// The length of the text at p, whose NUL lies among the first `room` bytes, or room when none
// does; the page holds at least `inPage` bytes from p on. Short texts (nearly all) are searched
// eight bytes at a time in place, without a library call.
inline std::size_t textLength(const uint8_t* p, std::size_t room, std::size_t inPage)
{
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHighs = 0x8080808080808080ull;
        for (std::size_t k = 0; k < 16 && k < room && k + 8 <= inPage; k += 8) {
            uint64_t eight = 0;
            std::memcpy(&eight, p + k, 8);
            // The lowest high bit set marks the first NUL byte (those above it may be false).
            const uint64_t nuls = (eight - kOnes) & ~eight & kHighs;
            if (nuls != 0) {
                return std::min<std::size_t>(k + static_cast<std::size_t>(std::countr_zero(nuls)) / 8, room);
            }
        }
    }
    const void* nul = std::memchr(p, 0, room);
    return nul == nullptr ? room : static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - p);
}

}  // namespace mif_token_detail

inline const MifToken& MifCurrentToken()
{
    const mif_token_detail::Cursor& c = mif_token_detail::gCursor;
    if (c.loaded == c.current && c.current != 0) {
        return c.token;
    }
    return mif_token_detail::loadCurrentSlowly();
}

// Steps without asking the cache when the current record is loaded and the next one lies wholly
// in the window's page, further on in the file.
inline const MifToken& MifReadNextToken()
{
    using namespace mif_token_detail;
    Cursor& c = gCursor;
    const MifPagePosition next = c.token.next;
    const bool inWindow =
        windowHoldsPage(MifPositionPage(next)) && MifPositionOffset(next) + kMifTokenRecordSize <= c.pageSize;
    // liesAfter also rules out next 0, the end of the chain: position 0 lies after none.
    if (!inWindow || c.loaded != c.current || c.current == 0 || !liesAfter(next, c.current)) {
        return readNextTokenSlowly();
    }
    c.current = next;
    c.loaded = next;
    decodeRecord(gWindow.pageStart + MifPositionOffset(next), c.token);
    return c.token;
}

inline int MifTokenFirstChar(const MifToken& token)
{
    using namespace mif_token_detail;
    const uint32_t offset = MifPositionOffset(token.value);
    if (MifTokenTypeHasText(token.type) && token.value != 0 && offset < gCursor.pageSize &&
        windowHoldsPage(MifPositionPage(token.value))) {
        const uint8_t c = gWindow.pageStart[offset];
        return c == 0 ? -1 : c;
    }
    return firstCharSlowly(token);
}

inline std::string_view MifTokenTextViewAt(MifPagePosition position)
{
    using namespace mif_token_detail;
    const uint32_t offset = MifPositionOffset(position);
    if (position != 0 && offset < gCursor.pageSize && windowHoldsPage(MifPositionPage(position))) {
        const uint8_t* p = gWindow.pageStart + offset;
        const std::size_t inPage = gCursor.pageSize - offset;
        const std::size_t room = std::min<std::size_t>(inPage, kMifMaxLexemeText);
        const std::size_t length = textLength(p, room, inPage);
        if (length < room) {
            return std::string_view(reinterpret_cast<const char*>(p), length);
        }
    }
    return textViewSlowly(position);
}
