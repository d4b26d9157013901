// The token file: forming token records from the scanner's lexemes, writing them with their
// texts into the paged file, and the parser's cursor over them.
#include "token_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "keywords.h"
#include "messages.h"
#include "le_fields.h"

mif_token_detail::PageWindow mif_token_detail::gWindow;
mif_token_detail::Cursor mif_token_detail::gCursor;

namespace {

struct TokenFileState {
    MifPagedFile* file = nullptr;
    // writer
    uint32_t serial = 0;  // running number of the records written by the process
    MifPagePosition lastRecord = 0;
    bool lastWasLiteral = false;
    MifPagePosition lastNul = 0;  // the NUL of the last literal's text
    // reader (its cursor is mif_token_detail::gCursor)
    MifToken atToken;
    std::string text;       // MifTokenText
    std::string whole;      // MifTextAtPosition
    std::string piece;
};

TokenFileState gTokens;

inline TokenFileState& tokens() { return gTokens; }

using mif_token_detail::Cursor;
using mif_token_detail::decodeRecord;
using mif_token_detail::gWindow;
using mif_token_detail::liesAfter;
using mif_token_detail::PageWindow;
using mif_token_detail::windowHoldsPage;

inline Cursor& cursor() { return mif_token_detail::gCursor; }

inline bool windowServes(const PageWindow& w, MifPagePosition position, int flags)
{
    return w.pageStart != nullptr && w.stamp == MifPageCacheFrontStamp() && w.page == MifPositionPage(position) &&
           ((flags & kMifPageDirty) == 0 || w.dirty);
}

// MifPagePointer for the token file, for a page the window does not serve; the window then
// holds the page returned.
uint8_t* refreshWindow(MifPagePosition position, int flags)
{
    PageWindow& w = gWindow;
    const uint32_t offset = MifPositionOffset(position);
    uint8_t* p = MifPagePointer(tokens().file, position, flags);
    if (p == nullptr) {
        w = PageWindow{};
        return nullptr;
    }
    w = PageWindow{p - offset, MifPositionPage(position), (flags & kMifPageDirty) != 0, MifPageCacheFrontStamp()};
    return p;
}

// MifPagePointer for the token file, through the window.
inline uint8_t* tokenPagePointer(MifPagePosition position, int flags)
{
    const PageWindow& w = gWindow;
    const uint32_t offset = MifPositionOffset(position);
    if (offset < cursor().pageSize && windowServes(w, position, flags)) {
        return w.pageStart + offset;
    }
    return refreshWindow(position, flags);
}

void resetWindow() { gWindow = PageWindow{}; }

// A position as a byte offset in the file, for ordering records.
inline uint64_t linear(MifPagePosition position)
{
    return static_cast<uint64_t>(MifPositionPage(position)) * cursor().pageSize + MifPositionOffset(position);
}

[[noreturn]] void fileFault()
{
    MifReportMessage(0, 0, kMifMsgFileFault);
    throw MifFatalStop{4000};  // not reached: the report ends the pass
}

// ---- writer ----------------------------------------------------------------------------------

struct FormedToken {
    uint32_t line = 0;
    uint32_t column = 0;
    MifTokenType type = kMifTokUnknown;
    uint32_t keyword = 0;
    std::string_view text;
};

void encodeRecord(uint8_t* p, const MifToken& t)
{
    putU32(p, t.serial);
    putU32(p + 4, t.line);
    putU32(p + 8, t.column);
    putU32(p + 12, t.type);
    putU32(p + 16, t.value);
    putU16(p + 20, MifPositionPage(t.previous));
    putU16(p + 22, MifPositionOffset(t.previous));
    putU16(p + 24, MifPositionPage(t.next));
    putU16(p + 26, MifPositionOffset(t.next));
}

uint8_t* writablePointer(MifPagePosition position)
{
    uint8_t* p = tokenPagePointer(position, kMifPageDirty);
    if (p == nullptr) {
        fileFault();
    }
    return p;
}

// Copies bytes starting at position, running on across pages; returns the position after them.
MifPagePosition copyAcrossPages(MifPagePosition position, const char* bytes, std::size_t size)
{
    const uint32_t pageSize = MifPageSize();
    uint32_t page = MifPositionPage(position);
    uint32_t offset = MifPositionOffset(position);
    while (size > 0) {
        if (page > 0xFFFFu) {
            fileFault();
        }
        uint8_t* p = writablePointer(MifMakePosition(page, offset));
        const std::size_t piece = std::min<std::size_t>(size, pageSize - offset);
        std::memcpy(p, bytes, piece);
        bytes += piece;
        size -= piece;
        offset += static_cast<uint32_t>(piece);
        if (offset >= pageSize) {
            ++page;
            offset = 0;
        }
    }
    if (page > 0xFFFFu) {
        fileFault();
    }
    return MifMakePosition(page, offset);
}

// The record at `at` and its text at `textAt` (0 when it has none), with the link from the
// previous record: when all of them lie in the page of the record, one page pointer serves them
// all (the cache sees the same page use as with one pointer each).
struct PlacedBytes {
    uint8_t* record = nullptr;
    uint8_t* text = nullptr;
    uint8_t* previous = nullptr;  // nullptr when there is no previous record
};

bool inPageOf(MifPagePosition position, MifPagePosition at)
{
    return position != 0 && MifPositionPage(position) == MifPositionPage(at);
}

// All nullptr when a piece lies in another page: then every piece gets its own pointer, each
// taken right before it is written.
PlacedBytes placedBytes(MifPagePosition at, MifPagePosition textAt)
{
    const MifPagePosition last = tokens().lastRecord;
    PlacedBytes b;
    if ((textAt != 0 && !inPageOf(textAt, at)) || (last != 0 && !inPageOf(last, at))) {
        return b;
    }
    b.record = writablePointer(at);
    uint8_t* pageStart = b.record - MifPositionOffset(at);
    if (textAt != 0) {
        b.text = pageStart + MifPositionOffset(textAt);
    }
    if (last != 0) {
        b.previous = pageStart + MifPositionOffset(last);
    }
    return b;
}

// Copies exactly n bytes; up to sixteen (nearly every token's text) as two pieces of fixed
// width that may overlap, without a library call.
inline void copyBytes(uint8_t* to, const char* from, std::size_t n)
{
    const auto pair = [to, from, n](auto piece) {
        constexpr std::size_t w = sizeof piece;
        std::memcpy(&piece, from, w);
        decltype(piece) last;
        std::memcpy(&last, from + n - w, w);
        std::memcpy(to, &piece, w);
        std::memcpy(to + n - w, &last, w);
    };
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        pair(uint64_t{});
    } else if (n >= 4) {
        pair(uint32_t{});
    } else if (n >= 2) {
        pair(uint16_t{});
    } else if (n == 1) {
        to[0] = static_cast<uint8_t>(from[0]);
    }
}

void writeText(uint8_t* p, std::string_view text)
{
    copyBytes(p, text.data(), text.size());
    p[text.size()] = 0;
}

void linkPrevious(uint8_t* previous, MifPagePosition at)
{
    putU16(previous + 24, MifPositionPage(at));
    putU16(previous + 26, MifPositionOffset(at));
}

// Where a record and its text go (text 0 when it has none).
struct Placement {
    MifPagePosition record = 0;
    MifPagePosition text = 0;
};

// The bytes a token takes after its record: its text and a NUL, or none.
uint16_t textBytesOf(const FormedToken& formed)
{
    return static_cast<uint16_t>(MifTokenTypeHasText(formed.type) ? formed.text.size() + 1 : 0);
}

// The record that follows the last one, with its serial number and its text at textAt.
MifToken nextRecord(const FormedToken& formed, uint32_t serial, MifPagePosition textAt)
{
    TokenFileState& s = tokens();
    MifToken t;
    t.serial = serial;
    t.line = formed.line;
    t.column = formed.column;
    t.type = formed.type;
    t.previous = s.lastRecord;
    t.value = formed.type == kMifTokKeyword ? formed.keyword : textAt;
    return t;
}

// Notes the record just placed as the last one.
void notePlaced(const FormedToken& formed, Placement at)
{
    TokenFileState& s = tokens();
    if (at.text != 0) {
        const uint32_t nulOffset = MifPositionOffset(at.text) + static_cast<uint32_t>(formed.text.size());
        s.lastNul = MifMakePosition(MifPositionPage(at.text), nulOffset);
    }
    s.lastRecord = at.record;
    s.lastWasLiteral = formed.type == kMifTokLiteral;
}

// Places a record whose record and text did not both fit in the end page at once, or whose page
// the window does not hold: allocates them one by one unless `inOnePiece` holds them already.
[[gnu::noinline]] void placeRecordSlowly(const FormedToken& formed, MifPagePosition inOnePiece)
{
    TokenFileState& s = tokens();
    const uint16_t textBytes = textBytesOf(formed);
    Placement at{inOnePiece, 0};
    uint32_t serial = 0;
    if (inOnePiece != 0) {
        serial = s.serial++;
        if (textBytes != 0) {
            at.text = MifMakePosition(MifPositionPage(at.record), MifPositionOffset(at.record) + kMifTokenRecordSize);
        }
    } else {
        at.record = MifAllocInPage(s.file, kMifTokenRecordSize);
        if (at.record == 0) {
            fileFault();
        }
        // Taken even when the text then finds no place.
        serial = s.serial++;
        if (textBytes != 0) {
            at.text = MifAllocInPage(s.file, textBytes);
            if (at.text == 0) {
                fileFault();
            }
        }
    }
    const MifToken t = nextRecord(formed, serial, at.text);
    const PlacedBytes b = placedBytes(at.record, at.text);
    if (b.record != nullptr) {
        if (b.text != nullptr) {
            writeText(b.text, formed.text);
        }
        encodeRecord(b.record, t);
        if (b.previous != nullptr) {
            linkPrevious(b.previous, at.record);
        }
    } else {
        if (at.text != 0) {
            writeText(writablePointer(at.text), formed.text);
        }
        encodeRecord(writablePointer(at.record), t);
        if (s.lastRecord != 0) {
            linkPrevious(writablePointer(s.lastRecord), at.record);
        }
    }
    notePlaced(formed, at);
}

// The start of the page of `at` when the window holds it for writing and the last record lies
// there too (or there is none), else nullptr. Writing through it changes nothing in the cache,
// just as a page pointer for each piece would not.
uint8_t* endPageInWindow(MifPagePosition at)
{
    const PageWindow& w = gWindow;
    const MifPagePosition last = tokens().lastRecord;
    if (!windowServes(w, at, kMifPageDirty) || (last != 0 && MifPositionPage(last) != MifPositionPage(at))) {
        return nullptr;
    }
    return w.pageStart;
}

// Places one record (and its text after it) and links it after the last record. The common case
// takes both in one piece of the end page and writes them through the window; it is built into
// the writing loop, once for every token.
[[gnu::always_inline]] inline void placeRecord(const FormedToken& formed)
{
    TokenFileState& s = tokens();
    const uint16_t textBytes = textBytesOf(formed);
    const MifPagePosition at = MifAllocInEndPage(s.file, static_cast<uint16_t>(kMifTokenRecordSize + textBytes));
    uint8_t* page = at != 0 ? endPageInWindow(at) : nullptr;
    if (page == nullptr) {
        placeRecordSlowly(formed, at);
        return;
    }
    const uint32_t offset = MifPositionOffset(at);
    const MifPagePosition textAt = textBytes != 0 ? MifMakePosition(MifPositionPage(at), offset + kMifTokenRecordSize) : 0;
    if (textAt != 0) {
        writeText(page + offset + kMifTokenRecordSize, formed.text);
    }
    encodeRecord(page + offset, nextRecord(formed, s.serial++, textAt));
    if (s.lastRecord != 0) {
        linkPrevious(page + MifPositionOffset(s.lastRecord), at);
    }
    notePlaced(formed, Placement{at, textAt});
}

// A literal right after a literal: its characters run on over the NUL of the previous text.
void joinLiteral(std::string_view text)
{
    TokenFileState& s = tokens();
    MifPagePosition after = copyAcrossPages(s.lastNul, text.data(), text.size());
    const char nul = 0;
    const MifPagePosition nulAt = after;
    after = copyAcrossPages(after, &nul, 1);
    s.lastNul = nulAt;
    if (MifSetEndPosition(s.file, after) != kMifPagedOk) {
        fileFault();
    }
}

FormedToken formToken(MifLexeme& lexeme)
{
    FormedToken t;
    t.line = lexeme.line;
    t.column = lexeme.column;
    switch (lexeme.kind) {
    case kMifLexCharacter:
        t.type = kMifTokCharacter;
        t.text = lexeme.text;
        break;
    case kMifLexWord:
        // Only an identifier's text is stored, normalised.
        t.keyword = MifKeywordIdOfWord(lexeme.text);
        if (t.keyword == 0) {
            MifNormaliseWord(lexeme.text.data(), lexeme.text.size());
        }
        t.type = t.keyword != 0 ? kMifTokKeyword : kMifTokIdentifier;
        t.text = lexeme.text;
        break;
    case kMifLexLiteral:
        t.type = kMifTokLiteral;
        t.text = lexeme.text;
        break;
    case kMifLexNumber:
        t.type = kMifTokNumber;
        t.text = lexeme.text;
        break;
    case kMifLexEnd:
    default:
        t.type = kMifTokEof;
        break;
    }
    return t;
}

void writeTokenFile()
{
    TokenFileState& s = tokens();
    s.lastRecord = 0;
    s.lastWasLiteral = false;
    placeRecord(FormedToken{0, 0, kMifTokBof, 0, {}});
    uint8_t* first = writablePointer(MifMakePosition(0, kMifFirstTokenOffset));
    putU32(first, s.lastRecord);
    for (;;) {
        const FormedToken t = formToken(MifScanLexeme());
        if (t.type == kMifTokLiteral && s.lastWasLiteral) {
            joinLiteral(t.text);
            continue;
        }
        placeRecord(t);
        if (t.type == kMifTokEof) {
            return;
        }
    }
}

// ---- reader ----------------------------------------------------------------------------------

// The cache's answer for a page the window does not serve; kept out of line so that the
// readers' common path stays short.
[[gnu::noinline]] const uint8_t* refreshReadWindow(MifPagePosition position)
{
    return refreshWindow(position, kMifPageRead);
}

// tokenPagePointer(position, kMifPageRead) for a position whose offset its caller has found
// inside the page.
inline const uint8_t* readPointer(MifPagePosition position)
{
    if (windowHoldsPage(MifPositionPage(position))) {
        return gWindow.pageStart + MifPositionOffset(position);
    }
    return refreshReadWindow(position);
}

bool readRecord(MifPagePosition position, MifToken& out)
{
    if (position == 0 || MifPositionOffset(position) + kMifTokenRecordSize > cursor().pageSize) {
        return false;
    }
    const uint8_t* p = readPointer(position);
    if (p == nullptr) {
        return false;
    }
    decodeRecord(p, out);
    return true;
}

const MifToken& loadCurrent()
{
    Cursor& c = cursor();
    if (c.loaded != c.current || c.current == 0) {
        if (!readRecord(c.current, c.token)) {
            fileFault();
        }
        c.loaded = c.current;
    }
    return c.token;
}

}  // namespace

std::string_view MifTokenTypeName(uint32_t type)
{
    static constexpr std::string_view kNames[] = {"Unknown", "BOF", "Character", "Identifier",
                                                  "Keyword", "Literal", "Number", "EOF"};
    return type < 8 ? kNames[type] : std::string_view("Unknown");
}

int MifCreateTokenFile(const std::string& path)
{
    TokenFileState& s = tokens();
    resetWindow();
    s.file = MifCreatePagedFile(path, kMifTokenSignature, kMifTokenTitle);
    cursor().pageSize = MifPageSize();
    cursor().current = 0;
    cursor().loaded = 0;
    return s.file != nullptr ? 0 : 2;
}

uint32_t MifTokenize()
{
    try {
        writeTokenFile();
    } catch (const MifFatalStop&) {
        return 4000;
    }
    return MifHighestSeverity();
}

void MifCloseTokenFile()
{
    TokenFileState& s = tokens();
    if (s.file != nullptr) {
        MifClosePagedFile(s.file);
    }
    s.file = nullptr;
    cursor().current = 0;
    cursor().loaded = 0;
    resetWindow();
}

int MifOpenTokenFile(const std::string& path)
{
    TokenFileState& s = tokens();
    resetWindow();
    s.file = MifOpenPagedFile(path, kMifOpenReadOnly, kMifTokenSignature);
    cursor().pageSize = MifPageSize();
    cursor().current = 0;
    cursor().loaded = 0;
    if (s.file == nullptr) {
        return 1;
    }
    const uint8_t* first = MifPagePointer(s.file, MifMakePosition(0, kMifFirstTokenOffset), kMifPageRead);
    if (first == nullptr || getU32(first) == 0) {
        MifCloseTokenFile();
        return 1;
    }
    cursor().current = getU32(first);
    return 0;
}

const MifToken& mif_token_detail::loadCurrentSlowly() { return loadCurrent(); }

const MifToken& mif_token_detail::readNextTokenSlowly()
{
    Cursor& c = cursor();
    const MifToken& current = loadCurrent();
    const MifPagePosition next = current.next;
    // Only the EOF record ends the chain: a file cut short would have the parser read its last
    // token for ever.
    if (next == 0 && current.type != kMifTokEof) {
        fileFault();
    }
    if (next != 0) {
        // Records are appended, so a following record always lies further on in the file.
        if (linear(next) <= linear(c.current)) {
            fileFault();
        }
        c.current = next;
        if (!readRecord(next, c.token)) {
            fileFault();
        }
        c.loaded = next;
    }
    return c.token;
}

void MifStepBackToken()
{
    Cursor& c = cursor();
    const MifToken& t = loadCurrent();
    if (t.previous == 0) {
        return;
    }
    // The record stepped back to must be the one whose next link leads here, so that reading
    // forward again returns to this record: a previous link that points further back (into an
    // earlier block) would have the parser read the same stretch over and over.
    const MifPagePosition previous = t.previous;
    MifToken before;
    if (linear(previous) >= linear(c.current) || !readRecord(previous, before) || before.next != c.current) {
        fileFault();
    }
    c.current = previous;
}

MifPagePosition MifGetTokenPosition() { return cursor().current; }

void MifSetTokenPosition(MifPagePosition position) { cursor().current = position; }

const MifToken* MifReadTokenAt(MifPagePosition position)
{
    TokenFileState& s = tokens();
    MifToken t;
    if (!readRecord(position, t)) {
        return nullptr;
    }
    if (t.type < kMifTokCharacter || t.type > kMifTokNumber) {
        t.value = 0;
    }
    s.atToken = t;
    return &s.atToken;
}

int MifReadTextPiece(std::string& piece, MifPagePosition& position)
{
    piece.clear();
    if (position == 0) {
        return 0;
    }
    const uint32_t pageSize = MifPageSize();
    uint32_t page = MifPositionPage(position);
    uint32_t offset = MifPositionOffset(position);
    if (offset >= pageSize) {
        fileFault();
    }
    while (piece.size() < kMifMaxLexemeText) {
        if (offset >= pageSize) {
            if (page >= 0xFFFFu) {
                return 0;  // the text ran to the end of what a file can hold
            }
            ++page;
            offset = 0;
        }
        const uint8_t* p = tokenPagePointer(MifMakePosition(page, offset), kMifPageRead);
        if (p == nullptr) {
            fileFault();
        }
        const std::size_t room = std::min<std::size_t>(pageSize - offset, kMifMaxLexemeText - piece.size());
        const void* nul = std::memchr(p, 0, room);
        const std::size_t n = nul == nullptr ? room : static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - p);
        piece.append(reinterpret_cast<const char*>(p), n);
        offset += static_cast<uint32_t>(n);
        if (nul != nullptr) {
            position = MifMakePosition(page, offset);
            return 0;
        }
    }
    if (offset >= pageSize && page < 0xFFFFu) {
        ++page;
        offset = 0;
    }
    position = MifMakePosition(page, offset);
    return 1;
}

namespace {

// A text that ends within its page, seen in place in the cached page; false (nothing seen) for
// the others.
inline bool textInPage(MifPagePosition position, std::string_view& text)
{
    const uint32_t offset = MifPositionOffset(position);
    if (position == 0 || offset >= cursor().pageSize) {
        return false;
    }
    const uint8_t* p = readPointer(position);
    if (p == nullptr) {
        fileFault();
    }
    const std::size_t room = std::min<std::size_t>(cursor().pageSize - offset, kMifMaxLexemeText);
    const void* nul = std::memchr(p, 0, room);
    if (nul == nullptr) {
        return false;
    }
    text = std::string_view(reinterpret_cast<const char*>(p),
                            static_cast<std::size_t>(static_cast<const uint8_t*>(nul) - p));
    return true;
}

// MifTokenTextAt's copy, for a text that does not end within its page.
[[gnu::noinline]] std::string_view textAcrossPages(MifPagePosition position)
{
    TokenFileState& s = tokens();
    MifReadTextPiece(s.text, position);
    return s.text;
}

}  // namespace

std::string_view MifTokenTextAt(MifPagePosition position)
{
    std::string_view inPage;
    if (!textInPage(position, inPage)) {
        return textAcrossPages(position);
    }
    TokenFileState& s = tokens();
    s.text.assign(inPage);
    return s.text;
}

std::string_view mif_token_detail::textViewSlowly(MifPagePosition position)
{
    std::string_view inPage;
    if (textInPage(position, inPage)) {
        return inPage;
    }
    return textAcrossPages(position);
}

int mif_token_detail::firstCharSlowly(const MifToken& token)
{
    if (!MifTokenTypeHasText(token.type) || token.value == 0 || MifPositionOffset(token.value) >= cursor().pageSize) {
        return -1;
    }
    const uint8_t* p = readPointer(token.value);
    if (p == nullptr) {
        fileFault();
    }
    return *p == 0 ? -1 : *p;
}

bool MifTokenTextEquals(const MifToken& token, std::string_view text)
{
    if (!MifTokenTypeHasText(token.type)) {
        return false;
    }
    const uint32_t pageSize = cursor().pageSize;
    const uint32_t offset = MifPositionOffset(token.value);
    // Texts that lie wholly in their page are compared in place; others are read first.
    if (token.value != 0 && offset < pageSize && text.size() <= kMifMaxLexemeText && text.size() < pageSize - offset) {
        const uint8_t* p = readPointer(token.value);
        if (p == nullptr) {
            fileFault();
        }
        return std::memcmp(p, text.data(), text.size()) == 0 && p[text.size()] == 0;
    }
    return MifTokenText(token) == text;
}

std::string_view MifTokenText(const MifToken& token)
{
    if (MifTokenTypeHasText(token.type)) {
        return MifTokenTextAt(token.value);
    }
    tokens().text.clear();
    return tokens().text;
}

const MifCountedString* MifTextAtPosition(MifPagePosition position)
{
    TokenFileState& s = tokens();
    if (position == 0) {
        return nullptr;
    }
    const std::size_t limit = MifPageSize() - 4;
    s.whole.clear();
    int more = 1;
    while (more != 0 && s.whole.size() < limit) {
        more = MifReadTextPiece(s.piece, position);
        s.whole += s.piece;
    }
    if (s.whole.size() > limit) {
        s.whole.resize(limit);
    }
    return &s.whole;
}

void MifResetTokenBuffers()
{
    TokenFileState& s = tokens();
    std::string().swap(s.text);
    std::string().swap(s.whole);
    std::string().swap(s.piece);
}
