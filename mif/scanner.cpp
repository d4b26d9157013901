// The MIF scanner: the source reader over a paged text, the lexemes it cuts, and the counted
// strings.
#include "scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "messages.h"
#include "paged_file.h"

namespace {

constexpr int kEnd = -1;
constexpr int kCtrlZ = 26;

// ---- character classes -----------------------------------------------------------------------

enum ClassBit : uint16_t {
    kClassSource = 1 << 0,     // class 0
    kClassText = 1 << 1,       // classes 1 and 7
    kClassHex = 1 << 2,        // classes 3 and 9
    kClassWordStart = 1 << 3,  // class 4
    kClassWord = 1 << 4,       // class 5
    kClassDecimal = 1 << 5,    // class 8
    kClassSpace = 1 << 6,      // class 11
    // Runs the scanner may take straight from a page: no carriage return (the reader skips
    // those), no line feed, and no character that ends or escapes the run.
    kRunWord = 1 << 7,     // word characters
    kRunSpace = 1 << 8,    // white space other than LF
    kRunLiteral = 1 << 9,  // literal text other than the quote and the backslash
    kRunComment = 1 << 10, // comment text
    // How the plain path starts a lexeme at the character.
    kStartsRun = 1 << 11,  // a word, or a decimal number (1 to 9)
    kStartsSingle = 1 << 12,  // a character lexeme of its own
};

constexpr std::array<uint16_t, 256> makeClasses()
{
    std::array<uint16_t, 256> t{};
    for (int c = 33; c <= 126; ++c) {
        t[c] |= kClassSource;
    }
    for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) {
        t[c] |= kClassSource | kClassSpace;
    }
    for (int c = 32; c <= 126; ++c) {
        t[c] |= kClassText;
    }
    for (int c = 160; c <= 255; ++c) {
        t[c] |= kClassText;
    }
    for (int c : {'\t', '\v', '\f', '\r'}) {
        t[c] |= kClassText;
    }
    for (int c = '0'; c <= '9'; ++c) {
        t[c] |= kClassHex | kClassWord | kClassDecimal;
    }
    for (int c = 'A'; c <= 'F'; ++c) {
        t[c] |= kClassHex;
        t[c + 32] |= kClassHex;
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        t[c] |= kClassWordStart | kClassWord;
        t[c + 32] |= kClassWordStart | kClassWord;
    }
    t['_'] |= kClassWordStart | kClassWord;
    t['-'] |= kClassWord;
    for (std::size_t c = 0; c < 256; ++c) {
        if (c == '\r' || c == '\n') {
            continue;
        }
        if ((t[c] & kClassWord) != 0) {
            t[c] |= kRunWord;
        }
        if ((t[c] & kClassSpace) != 0) {
            t[c] |= kRunSpace;
        }
        if ((t[c] & kClassText) != 0) {
            t[c] |= kRunComment;
            if (c != '"' && c != '\\') {
                t[c] |= kRunLiteral;
            }
        }
    }
    for (std::size_t c = 0; c < 256; ++c) {
        if ((t[c] & kClassWordStart) != 0 || (c >= '1' && c <= '9')) {
            t[c] |= kStartsRun;
        }
        if ((t[c] & kClassSource) != 0 && (t[c] & (kClassSpace | kClassDecimal)) == 0 && c != '/') {
            t[c] |= kStartsSingle;
        }
    }
    return t;
}

constexpr std::array<uint16_t, 256> kClasses = makeClasses();

bool is(int c, uint16_t bit) { return c >= 0 && c <= 255 && (kClasses[static_cast<std::size_t>(c)] & bit) != 0; }

int hexValue(int c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

// ---- source reader ---------------------------------------------------------------------------

struct SourceState {
    MifPagedFile* file = nullptr;
    int64_t index = -1;   // of the last character read; -1 before the first
    int64_t length = 0;
    uint32_t pageSize = 0;
    // The cached bytes of the page that holds `viewBase`, valid while the cache epoch is unchanged.
    const uint8_t* view = nullptr;
    int64_t viewBase = 0;   // file offset of view[0]
    int64_t viewLimit = 0;  // file offset just past the last byte of the view
    uint64_t viewEpoch = 0;
};

// ---- scanner ---------------------------------------------------------------------------------

enum State : int {
    kStart = 0,
    kComment = 1,
    kEscape = 2,
    kEscapeDigits = 3,
    kWordStart = 4,
    kWord = 5,
    kLiteralStart = 6,
    kLiteral = 7,
    kNumberStart = 8,
    kNumber = 9,
    kSingle = 10,
    kSpace = 11,
    kFinished = 12,
};

struct ScannerState {
    uint32_t line = 0;
    uint32_t column = 0;
    int state = kStart;
    bool overLengthAllowed = true;
    int c = kEnd;
    MifLexeme lexeme;
    // the escape in progress
    uint32_t escapeBase = 0;
    uint32_t escapeDigits = 0;
    uint32_t escapeValue = 0;
    uint32_t backslashColumn = 0;
    uint32_t numberBase = 10;
};

constinit SourceState gSource;
ScannerState gScanner;

inline SourceState& source() { return gSource; }
inline ScannerState& scanner() { return gScanner; }

// Makes the view cover the byte at index; false when its page cannot be had.
bool viewAt(int64_t index)
{
    SourceState& s = source();
    const int64_t page = index / s.pageSize;
    s.view = MifPagePointer(s.file, MifMakePosition(static_cast<uint32_t>(page), 0), kMifPageRead);
    s.viewEpoch = MifPageCacheEpoch();
    s.viewBase = page * s.pageSize;
    s.viewLimit = std::min<int64_t>(s.viewBase + s.pageSize, s.length);
    return s.view != nullptr;
}

// The byte at index (below the length), or -1 when its page cannot be had.
inline int byteAt(int64_t index)
{
    SourceState& s = source();
    if (index < s.viewBase || index >= s.viewLimit || s.view == nullptr || s.viewEpoch != MifPageCacheEpoch()) {
        if (!viewAt(index)) {
            return -1;
        }
    }
    return s.view[index - s.viewBase];
}

void ioFault()
{
    // The character that could not be read stands one column on.
    MifReportMessage(scanner().line, scanner().column + 1, kMifMsgFileFault);
}

}  // namespace

namespace {

// Takes the characters after the current one that belong to the run straight from the cached
// page, as far as the page goes: appends them to text (up to 508 characters) when given, moves
// the position and the column past them. Returns how many were taken.
std::size_t takeRun(uint16_t run, MifLexemeText* text)
{
    SourceState& src = source();
    if (src.view == nullptr || src.viewEpoch != MifPageCacheEpoch()) {
        return 0;
    }
    const int64_t from = src.index + 1;
    if (from < src.viewBase) {
        return 0;
    }
    int64_t limit = src.viewLimit;
    if (text != nullptr) {
        if (text->size() >= kMifMaxLexemeText) {
            return 0;
        }
        limit = std::min<int64_t>(limit, from + static_cast<int64_t>(kMifMaxLexemeText - text->size()));
    }
    const uint8_t* bytes = src.view - src.viewBase;
    int64_t to = from;
    while (to < limit && (kClasses[bytes[to]] & run) != 0) {
        ++to;
    }
    const auto count = static_cast<std::size_t>(to - from);
    if (text != nullptr) {
        text->append(reinterpret_cast<const char*>(bytes + from), count);
    }
    src.index = to - 1;
    scanner().column += static_cast<uint32_t>(count);
    return count;
}

// How many of the n bytes at p, from the first, are plain spaces: the indentation of a line,
// measured eight bytes at a time.
inline int64_t spaceRunLength(const uint8_t* p, int64_t n)
{
    int64_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kEightSpaces = 0x2020202020202020ull;
        while (k + 8 <= n) {
            uint64_t eight = 0;
            std::memcpy(&eight, p + k, 8);
            const uint64_t others = eight ^ kEightSpaces;  // the bytes that are no space are non-zero
            if (others != 0) {
                return k + std::countr_zero(others) / 8;
            }
            k += 8;
        }
    }
    while (k < n && p[k] == ' ') {
        ++k;
    }
    return k;
}

// The lexeme's line and column, stored together: the token writer reads them as one piece right
// after the lexeme is cut, and a read that spans two narrow stores still in flight would have to
// wait for them.
inline void placeLexeme(MifLexeme& lex, uint32_t line, uint32_t column)
{
    static_assert(offsetof(MifLexeme, column) == offsetof(MifLexeme, line) + sizeof(uint32_t));
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t both = static_cast<uint64_t>(line) | (static_cast<uint64_t>(column) << 32);
        std::memcpy(&lex.line, &both, sizeof both);
    } else {
        lex.line = line;
        lex.column = column;
    }
}

// The plain cases of state 0, taken straight from the cached page with the same lines, columns
// and texts as the state machine gives them: white space and line ends, comments up to their
// line end, words, decimal numbers, literals without escapes, single characters. Anything else
// (a page end, a carriage return, an escape, an over-long lexeme, a character that needs a
// message) is left to the state machine, which then starts at the first character not taken.
// Returns true with the lexeme filled in when one was taken; on false the text may hold bytes
// written on the way, which the state machine clears before it starts.
bool scanPlainLexeme(MifLexeme& lex)
{
    SourceState& src = source();
    ScannerState& sc = scanner();
    // A view is only ever set while the source is open.
    if (src.view == nullptr || src.viewEpoch != MifPageCacheEpoch()) {
        return false;
    }
    const uint8_t* bytes = src.view - src.viewBase;
    const int64_t limit = src.viewLimit;
    int64_t i = src.index + 1;
    if (i < src.viewBase) {
        return false;
    }
    uint32_t line = sc.line;
    uint32_t column = sc.column;
    auto commit = [&](int64_t lastTaken) {
        src.index = lastTaken;
        sc.line = line;
        sc.column = column;
    };
    // Leaves the lexeme at i to the state machine.
    auto leave = [&] {
        commit(i - 1);
        return false;
    };
    // White space, line ends and whole comments.
    for (;;) {
        while (i < limit && (kClasses[bytes[i]] & kRunSpace) != 0) {
            ++i;
            ++column;
        }
        if (i >= limit) {
            return leave();
        }
        if (bytes[i] == '\n') {
            ++i;
            ++line;
            const int64_t indent = spaceRunLength(bytes + i, limit - i);
            i += indent;
            column = static_cast<uint32_t>(indent);
            continue;
        }
        if (bytes[i] == '/' && i + 1 < limit && bytes[i + 1] == '/') {
            int64_t j = i + 2;
            while (j < limit && (kClasses[bytes[j]] & kRunComment) != 0) {
                ++j;
            }
            if (j < limit && bytes[j] == '\n') {
                column += static_cast<uint32_t>(j - i);
                i = j;
                continue;
            }
        }
        break;
    }
    const uint8_t c = bytes[i];
    const uint16_t cls = kClasses[c];
    if ((cls & kStartsRun) != 0) {
        const uint16_t run = (cls & kClassWordStart) != 0 ? kRunWord : kClassDecimal;
        // Copied while it is scanned, as far as one character past the longest lexeme.
        char* out = lex.text.data();
        out[0] = static_cast<char>(c);
        const int64_t stop = std::min<int64_t>(limit, i + kMifMaxLexemeText + 1);
        int64_t j = i + 1;
        while (j < stop && (kClasses[bytes[j]] & run) != 0) {
            out[j - i] = static_cast<char>(bytes[j]);
            ++j;
        }
        const auto length = static_cast<std::size_t>(j - i);
        if (j >= limit || length > kMifMaxLexemeText || bytes[j] == '\r') {
            return leave();
        }
        if (run == kClassDecimal && length == 1 && (bytes[j] == 'x' || bytes[j] == 'X')) {
            return leave();
        }
        lex.text.setSize(length);
        lex.kind = run == kRunWord ? kMifLexWord : kMifLexNumber;
        placeLexeme(lex, line, column + 1);
        column += static_cast<uint32_t>(length);
        commit(j - 1);
        return true;
    }
    if (c == '"') {
        // Copied while it is scanned, as far as one character past the longest lexeme.
        char* out = lex.text.data();
        const int64_t stop = std::min<int64_t>(limit, i + 1 + kMifMaxLexemeText + 1);
        int64_t j = i + 1;
        while (j < stop && (kClasses[bytes[j]] & kRunLiteral) != 0) {
            out[j - i - 1] = static_cast<char>(bytes[j]);
            ++j;
        }
        const auto length = static_cast<std::size_t>(j - i - 1);
        if (j >= limit || bytes[j] != '"' || length > kMifMaxLexemeText) {
            return leave();
        }
        lex.text.setSize(length);
        lex.kind = kMifLexLiteral;
        placeLexeme(lex, line, column + 1);
        column += static_cast<uint32_t>(length + 2);
        commit(j);
        return true;
    }
    if ((cls & kStartsSingle) != 0) {
        lex.text.clear();
        lex.text.push_back(static_cast<char>(c));
        lex.kind = kMifLexCharacter;
        placeLexeme(lex, line, column + 1);
        column += 1;
        commit(i);
        return true;
    }
    return leave();
}

}  // namespace

int MifOpenSource(const std::string& path)
{
    SourceState& s = source();
    s = SourceState{};
    // A text of any length is read, so that even a short one is judged and its faults listed.
    s.file = MifOpenPagedText(path);
    if (s.file == nullptr) {
        return 1;
    }
    const uint64_t length = MifPagedFileLength(s.file);
    // A paged file addresses at most 65536 pages.
    if (length > 65536ull * MifPageSize()) {
        MifClosePagedFile(s.file);
        s.file = nullptr;
        return 1;
    }
    s.length = static_cast<int64_t>(length);
    s.pageSize = MifPageSize();
    return 0;
}

namespace {

// The next character, carriage returns skipped; -1 at the end.
inline int readSourceChar()
{
    SourceState& s = source();
    for (;;) {
        const int64_t next = s.index + 1;
        if (next >= s.length) {
            s.index = s.length;
            return kEnd;
        }
        const int c = byteAt(next);
        if (c < 0) {
            ioFault();
            return kEnd;
        }
        s.index = next;
        if (c != '\r') {
            return c;
        }
    }
}

}  // namespace

int MifReadSourceChar()
{
    if (source().file == nullptr) {
        return kEnd;
    }
    return readSourceChar();
}

void MifUnreadSourceChar()
{
    SourceState& s = source();
    if (s.file == nullptr || s.index < 0) {
        return;
    }
    --s.index;
    while (s.index >= 0 && byteAt(s.index) == '\r') {
        --s.index;
    }
    if (s.index < -1) {
        s.index = -1;
    }
}

void MifCloseSource()
{
    SourceState& s = source();
    if (s.file != nullptr) {
        MifClosePagedFile(s.file);
    }
    s = SourceState{};
}

void MifResetScanner()
{
    ScannerState& s = scanner();
    s.state = kStart;
    s.line = 0;
    s.column = 0;
    s.overLengthAllowed = true;
    s.lexeme = MifLexeme{};
}

namespace {

// The state machine for every lexeme the plain path leaves; kept out of line so that the plain
// path stays small.
[[gnu::noinline]] MifLexeme& scanByStates()
{
    ScannerState& s = scanner();
    MifLexeme& lex = s.lexeme;
    auto read = [&s] {
        s.c = source().file != nullptr ? readSourceChar() : kEnd;
        ++s.column;
    };
    auto unread = [&s] {
        MifUnreadSourceChar();
        --s.column;
    };
    auto store = [&s, &lex](int c) {
        if (lex.text.size() < kMifMaxLexemeText) {
            lex.text.push_back(static_cast<char>(c));
        } else if (s.overLengthAllowed) {
            s.overLengthAllowed = false;
            MifReportMessage(s.line, s.column, MifCode(kMifSeverityWarning, kMifSubjectSource, 20));
        }
    };
    auto finish = [&s, &lex](MifLexemeKind kind, uint32_t column) -> MifLexeme& {
        lex.kind = kind;
        lex.line = s.line;
        lex.column = column;
        s.state = kStart;
        return lex;
    };

    if (s.state == kFinished) {
        lex.kind = kMifLexEnd;
        lex.line = s.line;
        lex.column = s.column;
        lex.text.clear();
        return lex;
    }
    lex.text.clear();
    read();
    uint32_t noted = 0;
    for (;;) {
        const int c = s.c;
        switch (s.state) {
        case kStart:
            if (c == '/') {
                read();
                if (s.c == '/') {
                    s.state = kComment;
                } else {
                    unread();
                    s.c = '/';
                    s.state = kSingle;
                }
            } else if (is(c, kClassWordStart)) {
                s.state = kWordStart;
            } else if (c == '"') {
                s.state = kLiteralStart;
            } else if (is(c, kClassDecimal)) {
                s.state = kNumberStart;
            } else if (is(c, kClassSpace)) {
                s.state = kSpace;
            } else if (c == kEnd || c == kCtrlZ) {
                s.state = kFinished;
            } else if (is(c, kClassSource)) {
                s.state = kSingle;
            } else {
                MifReportMessage(s.line, s.column, MifCode(kMifSeverityError, kMifSubjectSource, 1));
                read();
            }
            break;
        case kComment:
            if (c == '\n' || c == kEnd) {
                s.state = kSpace;
            } else if (is(c, kClassText)) {
                do {
                    takeRun(kRunComment, nullptr);
                    read();
                } while (is(s.c, kClassText));
            } else {
                MifReportMessage(s.line, s.column, MifCode(kMifSeverityWarning, kMifSubjectComment, 1));
                read();
            }
            break;
        case kEscape: {
            auto simple = [&](int code) {
                store(code);
                s.state = kLiteral;
                read();
            };
            switch (c) {
            case '"': case '\'': case '?': case '\\': simple(c); break;
            case 'a': case 'A': simple(7); break;
            case 'b': case 'B': simple(8); break;
            case 'f': case 'F': simple(12); break;
            case 'n': case 'N': simple(10); break;
            case 'r': case 'R': simple(13); break;
            case 't': case 'T': simple(9); break;
            case 'v': case 'V': simple(11); break;
            case 'x': case 'X':
                s.escapeBase = 16;
                s.state = kEscapeDigits;
                read();
                break;
            default:
                if (c >= '0' && c <= '7') {
                    s.escapeBase = 8;
                    s.state = kEscapeDigits;
                } else {
                    MifReportMessage(s.line, s.column, MifCode(kMifSeverityError, kMifSubjectEscape, 1));
                    s.state = kLiteral;
                    // A line end or the end of the input stays for the literal to see.
                    if (c != '\n' && c != kEnd) {
                        read();
                    }
                }
                break;
            }
            break;
        }
        case kEscapeDigits: {
            const uint32_t limit = s.escapeBase == 16 ? 3 : 4;
            if (is(c, kClassHex) && s.escapeDigits < limit) {
                const uint32_t digit = static_cast<uint32_t>(hexValue(c));
                ++s.escapeDigits;
                if (digit >= s.escapeBase) {
                    MifReportMessage(s.line, s.column, MifCode(kMifSeverityError, kMifSubjectEscape, 2));
                    s.state = kLiteral;
                    read();
                    break;
                }
                s.escapeValue = s.escapeValue * s.escapeBase + digit;
                read();
                break;
            }
            if (s.escapeDigits == 0) {
                MifReportMessage(s.line, s.column, MifCode(kMifSeverityError, kMifSubjectEscape, 4));
            } else if (s.escapeValue < 256) {
                store(static_cast<int>(s.escapeValue));
            } else {
                MifReportMessage(s.line, s.backslashColumn, MifCode(kMifSeverityError, kMifSubjectEscape, 3));
            }
            s.state = kLiteral;
            break;
        }
        case kWordStart:
            noted = s.column;
            store(c);
            s.state = kWord;
            read();
            break;
        case kWord:
            while (is(s.c, kClassWord)) {
                store(s.c);
                takeRun(kRunWord, &lex.text);
                read();
            }
            unread();
            return finish(kMifLexWord, noted);
        case kLiteralStart:
            noted = s.column;
            lex.text.clear();
            s.state = kLiteral;
            read();
            break;
        case kLiteral:
            if (c == '"') {
                return finish(kMifLexLiteral, noted);
            } else if (c == '\\') {
                s.backslashColumn = s.column;
                s.escapeDigits = 0;
                s.escapeValue = 0;
                s.state = kEscape;
                read();
            } else if (is(c, kClassText)) {
                do {
                    store(s.c);
                    takeRun(kRunLiteral, &lex.text);
                    read();
                } while (s.c != '"' && s.c != '\\' && is(s.c, kClassText));
            } else if (c == '\n') {
                MifReportMessage(s.line, s.column, MifCode(kMifSeverityError, kMifSubjectLiteral, 7));
                lex.text.clear();
                s.state = kSpace;
            } else if (c == kEnd) {
                MifReportMessage(s.line, s.column, MifCode(kMifSeverityFatal, kMifSubjectLiteral, 6));
                s.state = kFinished;  // not reached: a FATAL message ends the pass
            } else {
                MifReportMessage(s.line, s.column, MifCode(kMifSeverityError, kMifSubjectLiteral, 1));
                read();
            }
            break;
        case kNumberStart:
            noted = s.column;
            s.numberBase = c == '0' ? 8 : 10;
            store(c);
            s.state = kNumber;
            read();
            break;
        case kNumber:
            if (is(c, kClassHex) && static_cast<uint32_t>(hexValue(c)) < s.numberBase) {
                store(c);
                read();
            } else if ((c == 'x' || c == 'X') && lex.text.size() == 1) {
                if (lex.text[0] == '0') {
                    s.numberBase = 16;
                    store(c);
                    read();
                } else {
                    // 5x10 is no number: the x is reported and dropped, the number ends.
                    MifReportMessage(s.line, s.column, MifCode(kMifSeverityError, kMifSubjectSource, 2));
                    read();
                    unread();
                    return finish(kMifLexNumber, noted);
                }
            } else {
                unread();
                return finish(kMifLexNumber, noted);
            }
            break;
        case kSingle:
            lex.text.clear();
            lex.text.push_back(static_cast<char>(c));
            return finish(kMifLexCharacter, s.column);
        case kSpace:
            if (c == '\n') {
                ++s.line;
                s.column = 0;
                read();
            } else if (is(c, kClassSpace)) {
                do {
                    takeRun(kRunSpace, nullptr);
                    read();
                } while (s.c != '\n' && is(s.c, kClassSpace));
            } else {
                s.state = kStart;
            }
            break;
        case kFinished:
        default:
            lex.kind = kMifLexEnd;
            lex.line = s.line;
            lex.column = s.column;
            lex.text.clear();
            s.state = kFinished;
            return lex;
        }
    }
}

}  // namespace

MifLexeme& MifScanLexeme()
{
    ScannerState& s = scanner();
    s.overLengthAllowed = true;
    if (s.line == 0) {
        s.line = 1;
    }
    if (s.state == kStart && scanPlainLexeme(s.lexeme)) {
        return s.lexeme;
    }
    return scanByStates();
}

uint32_t MifCompareCountedStrings(const MifCountedString* a, const MifCountedString* b)
{
    if (a == nullptr || b == nullptr) {
        return 0xFFFFu;
    }
    return *a == *b ? 0u : 1u;
}

MifCountedString* MifSetCountedString(MifCountedString* destination, std::string_view text)
{
    if (destination != nullptr) {
        destination->assign(text);
    }
    return destination;
}

uint32_t MifCountedStringSize(const MifCountedString* string)
{
    return string == nullptr ? 0u : static_cast<uint32_t>(string->size()) + 4u;
}
