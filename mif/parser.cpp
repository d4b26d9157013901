// The MIF parser framework: the token-pattern matcher, the skips, block headers, Description and
// Pragma statements, integers, block subjects and messages, and the parse driver.
#include "parser.h"

#include <array>

namespace {

// Matches patterns of token letters against one token cursor and builds the block statements,
// skips and the parse driver on top of that. The matchers share a single pattern record, so a
// result holds only until the next match and callers copy the entries they want to keep. Header
// statements are gathered in a second record that later matches leave alone. MifResetParser fills
// the keyword slots and must run before MifParse, which reads the first token and hands the
// component to a hook. The block subject selects which End statement a skip looks for and which
// subject the messages name.
struct ParserState {
    uint16_t specLevel = 20;
    MifKeywordSlots slots{};
    MifBlockSubject subject = MifBlockSubject::None;
    MifMatch pattern;
    MifMatch header;
};

// constinit makes the compiler reject any initializer that needs run-time code, so both objects
// are ready before dynamic initialization starts in any other source file.
constinit ParserState gParser;
constinit MifModelHooks gHooks;

inline ParserState& parser() { return gParser; }
inline MifModelHooks& hooks() { return gHooks; }

// Fatal, while the two codes below are plain errors after which MifParse carries on.
constexpr MifMessageCode kMsgUnexpectedEof = MifCode(kMifSeverityFatal, kMifSubjectSource, kMifErrUnexpectedEof);
constexpr MifMessageCode kMsgExpectingComponent =
    MifCode(kMifSeverityError, kMifSubjectComponent, kMifErrExpectingComponent);
constexpr MifMessageCode kMsgExpectingEnd = MifCode(kMifSeverityError, kMifSubjectSource, kMifErrExpectingEnd);

// The pattern letter of each character in upper case ('C', 'I', 'K', 'L' or 'N', from either
// case), or 0 for a character that is no pattern letter.
constexpr std::array<char, 256> makePatternLetters()
{
    // Value-initialized, so each character not set below stays 0, which the matchers treat as a
    // malformed pattern.
    std::array<char, 256> t{};
    for (char c : {'C', 'I', 'K', 'L', 'N'}) {
        t[static_cast<unsigned char>(c)] = c;
        t[static_cast<unsigned char>(c - 'A' + 'a')] = c;
    }
    return t;
}

constexpr std::array<char, 256> kPatternLetters = makePatternLetters();

// The cast keeps characters above 127 from becoming negative indexes where char is signed.
inline char patternLetter(char c) { return kPatternLetters[static_cast<unsigned char>(c)]; }

// The token type a pattern letter of a text stands for ('I', 'L', 'N'), else kMifTokUnknown.
inline MifTokenType textTypeOf(char letter)
{
    // 'K' and 'C' also give kMifTokUnknown here; passes deals with them before it asks.
    return letter == 'I' ? kMifTokIdentifier : letter == 'L' ? kMifTokLiteral : letter == 'N' ? kMifTokNumber : kMifTokUnknown;
}

// Whether the token passes the test of one pattern letter (upper case) with its argument. The
// tests go keyword first, then character, then the texts (no jump table: the letters vary from
// call to call).
// Whether the token is the keyword id (any keyword for 0).
inline bool isKeyword(const MifToken& token, uint32_t id)
{
    return token.type == kMifTokKeyword && (id == 0 || token.value == id);
}

inline bool passes(char letter, const MifPatternArg& arg, const MifToken& token)
{
    if (letter == 'K') {
        return isKeyword(token, arg.number());
    }
    if (letter == 'C') {
        if (token.type != kMifTokCharacter) {
            return false;
        }
        // An argument of 0 accepts any character token.
        return arg.number() == 0 || MifTokenFirstChar(token) == static_cast<int>(arg.number());
    }
    const MifTokenType wanted = textTypeOf(letter);
    // The unknown letter is refused before the types are compared, so a token whose own type is
    // kMifTokUnknown cannot pass by equality.
    if (wanted == kMifTokUnknown || token.type != wanted) {
        return false;
    }
    return !arg.hasText() || MifTokenTextEquals(token, arg.text());
}

// Stands in for arguments left off the end of a list. It lives at namespace scope because
// argumentAt returns a reference to it.
const MifPatternArg kAnyArgument(nullptr);

inline const MifPatternArg& argumentAt(std::span<const MifPatternArg> args, std::size_t i)
{
    return i < args.size() ? args[i] : kAnyArgument;
}

char upperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Table and None give 0, which MifSkipToBlockEnd takes as having no End statement to look for.
MifKeywordId blockKeyword(MifBlockSubject subject)
{
    const MifKeywordSlots& kw = parser().slots;
    switch (subject) {
    case MifBlockSubject::Attribute: return kw.attribute;
    case MifBlockSubject::Component: return kw.component;
    case MifBlockSubject::Enum: return kw.enumeration;
    case MifBlockSubject::Group: return kw.group;
    case MifBlockSubject::Path: return kw.path;
    default: return 0;
    }
}

// Strips the prefix from the caller's view and returns the base: "0x1F" leaves "1F" with 16, "017"
// leaves "17" with 8, and "0" leaves an empty text with 8, which then parses as 0.
inline uint32_t numberBase(std::string_view& text)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        return 16;
    }
    if (!text.empty() && text[0] == '0') {
        text.remove_prefix(1);
        return 8;
    }
    return 10;
}

// The value of each character as a digit: '0' to '9' from 0, 'a' to 'z' from 10, and any other
// character its distance from 'A' plus 10 (the number parsers take every character as a digit).
constexpr std::array<uint32_t, 256> makeDigitValues()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t c = 0; c < 256; ++c) {
        if (c >= '0' && c <= '9') {
            t[c] = c - '0';
        } else if (c >= 'a' && c <= 'z') {
            t[c] = c - 'a' + 10;
        } else {
            // 'A' to 'Z' give 10 to 35 here. The arithmetic is unsigned, so a character below '7'
            // that is no digit, such as '-', wraps to a value near the top of the 32-bit range.
            t[c] = c - 'A' + 10;
        }
    }
    return t;
}

constexpr std::array<uint32_t, 256> kDigitValues = makeDigitValues();

inline uint32_t digitValue(char c) { return kDigitValues[static_cast<unsigned char>(c)]; }

}  // namespace

// ---- level, reset, driver -------------------------------------------------------------------

uint16_t MifSetSpecLevelUnlocked(uint16_t level)
{
    // Any other level is ignored and the level in force is returned, so passing 0 simply queries
    // it.
    if (level == 10 || level == 11 || level == 20) {
        parser().specLevel = level;
    }
    return parser().specLevel;
}

uint16_t MifSpecLevelInForce() { return parser().specLevel; }

// Looks the keyword ids up afresh and clears the subject and the header record. The spec level,
// the pattern record and the hooks keep their values.
void MifResetParser()
{
    ParserState& s = parser();
    auto id = [](std::string_view name) { return MifKeywordIdOf(name); };
    // The slots are filled by position, so the names must stand in the order of the members of
    // MifKeywordSlots.
    s.slots = MifKeywordSlots{id("Access"), id("Attribute"), id("Class"), id("Comment"), id("Component"),
                              id("Description"), id("Pragma"), id("End"), id("Enumeration"),
                              id("Environment"), id("Group"), id("Id"), id("Key"), id("Language"),
                              id("Name"), id("Path"), id("Start"), id("Storage"), id("Table"),
                              id("Type"), id("Value"), id("Dos"), id("Macos"), id("Os2"), id("Unix"),
                              id("Win16"), id("Win32")};
    s.subject = MifBlockSubject::None;
    s.header = MifMatch{};
}

const MifKeywordSlots& MifKeywords() { return parser().slots; }

// Returns the highest severity reported, or 4000 when a MifFatalStop ended the parse from whatever
// depth it was thrown.
uint32_t MifParse()
{
    const MifKeywordSlots& kw = parser().slots;
    try {
        MifReadNextToken();
        // All three letters are lower case, so each is optional and the match cannot fail: a
        // source without a Language statement leaves the cursor on its first token.
        MifMatchTokens("kcl", kw.language, '=', nullptr);
        const MifMatch* start = MifMatchTokens("KK", kw.start, kw.component);
        if (start->matched != 0) {
            if (hooks().parseComponent != nullptr) {
                // The hook starts with the cursor just past "Start Component", since a successful
                // match consumes its tokens.
                hooks().parseComponent();
            } else {
                MifSkipToTokens("KK", kw.end, kw.component);
            }
        } else {
            // Must come before the skip, which overwrites the record that start points to.
            // entries[0] is the token where Start was expected, even when only the second keyword
            // was wrong.
            MifReportAt(start->entries[0], kMsgExpectingComponent);
            MifSkipToTokens("KK", kw.end, kw.component);
        }
        // Whichever branch ran, only the end of the file may follow the component.
        const MifToken& after = MifCurrentToken();
        if (after.type != kMifTokEof) {
            MifReportMessage(after.line, after.column, kMsgExpectingEnd);
        }
    } catch (const MifFatalStop&) {
        return 4000;
    }
    return MifHighestSeverity();
}

// ---- block subject and messages ---------------------------------------------------------------

void MifSetBlockSubject(MifBlockSubject subject) { parser().subject = subject; }
MifBlockSubject MifGetBlockSubject() { return parser().subject; }

// Unlike blockKeyword this knows Table too; without a subject the base is 0.
uint16_t MifSubjectBase()
{
    switch (parser().subject) {
    case MifBlockSubject::Attribute: return kMifSubjectAttribute;
    case MifBlockSubject::Component: return kMifSubjectComponent;
    case MifBlockSubject::Enum: return kMifSubjectEnum;
    case MifBlockSubject::Group: return kMifSubjectGroup;
    case MifBlockSubject::Path: return kMifSubjectPath;
    case MifBlockSubject::Table: return kMifSubjectTable;
    default: return 0;
    }
}

// Lets the shared statement parsers report in terms of the block being parsed: the same missing
// '=' gives a Group code inside a group and a Path code inside a path.
MifMessageCode MifBlockCode(uint16_t severity, uint16_t errorNumber)
{
    return MifCode(severity, MifSubjectBase(), errorNumber);
}

void MifReportAt(const MifMatchEntry& at, MifMessageCode code) { MifReportMessage(at.line, at.column, code); }

// ---- tokens as entries ------------------------------------------------------------------------

// ---- patterns ---------------------------------------------------------------------------------

MifMatch* MifPatternMatch() { return &parser().pattern; }
// Kept apart from the pattern record, so header values outlive the matches made while the block
// body is parsed, until the next MifParseHeaderList or MifResetParser.
MifMatch* MifHeaderMatch() { return &parser().header; }
void MifClearPatternMatch() { parser().pattern = MifMatch{}; }

namespace {

// A pattern of one letter: the cursor moves only when the token passes, so there is no position
// to go back to.
MifMatch* matchOneToken(MifMatch& m, char patternChar, const MifPatternArg& arg)
{
    const MifToken& token = MifCurrentToken();
    const char letter = patternLetter(patternChar);
    if (letter == 0) {
        m.matched = 0;
        return &m;
    }
    if (passes(letter, arg, token)) {
        // The entry is taken before the cursor moves, because token refers to the current token
        // and may show the next one after the read.
        m.entries[0] = MifEntryOf(token);
        m.count = 1;
        // An optional letter that does not pass takes neither branch: matched stays 1 and count
        // stays 0, so callers of optional patterns have to look at count.
        MifReadNextToken();
    } else if (letter == patternChar) {
        m.entries[0] = MifEntryOf(token);
        m.count = 1;
        m.matched = 0;
    }
    return &m;
}

// A pattern of two or more letters: on a failure the cursor goes back to where it stood.
[[gnu::noinline]] MifMatch* matchTokens(MifMatch& m, std::string_view pattern, std::span<const MifPatternArg> args)
{
    // Each letter can add one entry, so this bound is what keeps m.count inside the entries array
    // below.
    if (pattern.size() > kMifMatchEntries) {
        m.matched = 0;
        return &m;
    }
    const MifPagePosition saved = MifGetTokenPosition();
    const MifToken* token = &MifCurrentToken();
    // Spares the repositioning when the very first token already failed.
    bool moved = false;
    bool failed = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char letter = patternLetter(pattern[i]);
        if (letter == 0) {
            failed = true;
            break;
        }
        const bool required = letter == pattern[i];
        if (passes(letter, argumentAt(args, i), *token)) {
            // Entries are packed by match, not by pattern position: "kcL" on a lone literal puts
            // that literal in entries[0] with a count of 1.
            m.entries[m.count++] = MifEntryOf(*token);
            token = &MifReadNextToken();
            moved = true;
        } else if (required) {
            // The token that failed is recorded as the last entry, so the caller can report its
            // line and column after the cursor has gone back.
            m.entries[m.count++] = MifEntryOf(*token);
            failed = true;
            break;
        }
    }
    if (failed) {
        if (moved) {
            MifSetTokenPosition(saved);
        }
        m.matched = 0;
    }
    return &m;
}

// The pattern "KK" (every Start and End statement), as matchTokens takes it.
MifMatch* matchKeywordPair(MifMatch& m, uint32_t first, uint32_t second)
{
    const MifToken& token = MifCurrentToken();
    // Recorded before the test, so a failed match still shows the token that was found.
    m.entries[0] = MifEntryOf(token);
    m.count = 1;
    if (!isKeyword(token, first)) {
        m.matched = 0;
        return &m;
    }
    // Saved only once the first keyword has passed; a failure before that has not moved the
    // cursor.
    const MifPagePosition saved = MifGetTokenPosition();
    const MifToken& next = MifReadNextToken();
    // Taken before the cursor is set back, so entries[1] keeps the token that was not the second
    // keyword.
    m.entries[1] = MifEntryOf(next);
    m.count = 2;
    if (!isKeyword(next, second)) {
        MifSetTokenPosition(saved);
        m.matched = 0;
        return &m;
    }
    MifReadNextToken();
    return &m;
}

}  // namespace

MifMatch* MifMatchTokensList(std::string_view pattern, std::span<const MifPatternArg> args)
{
    MifMatch& m = parser().pattern;
    // The matchers below rely on this start: they set matched to 0 only on failure and append from
    // count 0. An empty pattern therefore matches without consuming anything.
    m.matched = 1;
    m.count = 0;
    if (pattern.empty()) {
        return &m;
    }
    if (pattern.size() == 1) {
        return matchOneToken(m, pattern[0], argumentAt(args, 0));
    }
    // Only the upper-case pair takes the short path; "kk" or "Kk" have optional letters and need
    // matchTokens.
    if (pattern == "KK") {
        return matchKeywordPair(m, argumentAt(args, 0).number(), argumentAt(args, 1).number());
    }
    return matchTokens(m, pattern, args);
}

// Returns with the cursor past the matched pattern, having dropped every token before it. The
// first letter is required here even when it is written in lower case, otherwise an optional
// letter would match at once on any token.
MifMatch* MifSkipToTokensList(std::string_view pattern, std::span<const MifPatternArg> args)
{
    if (pattern.empty()) {
        return MifMatchTokensList(pattern, args);
    }
    const char first = upperLetter(pattern[0]);
    const MifPatternArg& firstArg = argumentAt(args, 0);
    for (;;) {
        const MifToken& token = MifCurrentToken();
        // A cheap test of one token that spares a full match, with its saving and restoring of the
        // position, at most tokens of the skipped stretch.
        if (passes(first, firstArg, token)) {
            MifMatch* m = MifMatchTokensList(pattern, args);
            if (m->matched != 0) {
                return m;
            }
        }
        // Fetched again because a failed match may have read ahead and gone back, so the earlier
        // reference is not relied on.
        const MifToken& here = MifCurrentToken();
        if (here.type == kMifTokEof) {
            // The loop has no return for the end of the file; it ends there only because the fatal
            // report leaves by an exception, which MifParse catches as MifFatalStop.
            MifReportMessage(here.line, here.column, kMsgUnexpectedEof);
        }
        MifReadNextToken();
    }
}

namespace {

// The pattern record of a pattern of one upper-case letter for the token under the cursor,
// which passed its test or not; the cursor moves past a token that passed.
MifMatch* recordRequired(const MifToken& token, bool passed)
{
    // Tests nothing itself: the caller decides whether the token passed. MifParseHeaderList uses
    // this to record a keyword it has already looked up.
    MifMatch& m = parser().pattern;
    m.entries[0] = MifEntryOf(token);
    m.count = 1;
    m.matched = passed ? 1 : 0;
    if (passed) {
        MifReadNextToken();
    }
    return &m;
}

// A pattern of one upper-case letter, as MifMatchTokens gives it; one copy for each letter.
template <char Letter>
MifMatch* matchRequired(const MifPatternArg& arg)
{
    const MifToken& token = MifCurrentToken();
    // The letter is a template argument, so the compiler can reduce passes to the one test that
    // applies.
    return recordRequired(token, passes(Letter, arg, token));
}

}  // namespace

MifMatch* MifMatchKeyword(MifKeywordId id) { return matchRequired<'K'>(static_cast<unsigned>(id)); }
MifMatch* MifMatchIdentifier(const char* text) { return matchRequired<'I'>(text); }
MifMatch* MifMatchLiteral(const char* text) { return matchRequired<'L'>(text); }
MifMatch* MifMatchNumber(const char* text) { return matchRequired<'N'>(text); }
MifMatch* MifMatchChar(char character) { return matchRequired<'C'>(character); }
MifMatch* MifMatchEquals() { return MifMatchChar('='); }
MifMatch* MifMatchComma() { return MifMatchChar(','); }
MifMatch* MifMatchOpenBrace() { return MifMatchChar('{'); }
MifMatch* MifMatchCloseBrace() { return MifMatchChar('}'); }
MifMatch* MifMatchOpenParen() { return MifMatchChar('('); }
MifMatch* MifMatchCloseParen() { return MifMatchChar(')'); }

// ---- shared block statements ------------------------------------------------------------------

namespace {

// The first header statement whose keyword the token matches as MifMatchKeyword would (an id
// of 0 matches any keyword), or ids.size() for none.
std::size_t headerStatementAt(const MifToken& token, std::span<const MifKeywordId> ids)
{
    if (token.type != kMifTokKeyword) {
        return ids.size();
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The first hit wins, so an id of 0 hides every statement listed after it.
        if (ids[i] == 0 || ids[i] == token.value) {
            return i;
        }
    }
    return ids.size();
}

}  // namespace

// Reads "keyword = value" statements in any order until a token is none of the keywords. 'I' in
// either case asks for an integer, any other letter for a literal, and upper case makes the
// statement required. With "Li" and the ids of Name and Id, the source Id = 5 Name = "x" gives
// entries 5 and "x" with statementOrder 1 and 0.
MifMatch* MifParseHeaderList(std::string_view pattern, std::span<const MifKeywordId> ids)
{
    MifMatch& h = parser().header;
    const std::size_t n = pattern.size();
    h.matched = 0;
    h.count = 0;
    if (n > kMifMatchEntries || ids.size() < n) {
        return &h;  // a pattern the parsers never pass
    }
    // Only the serials are cleared; the other members keep what an earlier header left, so readers
    // must stay below count.
    for (std::size_t i = 0; i < n; ++i) {
        h.entries[i].serial = 0;
    }
    std::array<bool, kMifMatchEntries> seen{};
    uint16_t error = 0;
    const MifMatch* last = nullptr;
    for (;;) {
        // The statement's keyword passes MifMatchKeyword exactly when headerStatementAt finds it.
        const MifToken& token = MifCurrentToken();
        const std::size_t statement = headerStatementAt(token, ids.first(n));
        if (statement == n) {
            if (n > 0) {
                // As the last statement's keyword fails: the pattern record shows the token.
                last = recordRequired(token, false);
            }
            break;
        }
        last = recordRequired(token, true);
        // The keyword has been consumed by now, and last still holds it, so the duplicate is
        // reported at the keyword rather than at its value.
        if (seen[statement]) {
            error = kMifErrDuplicate;
            break;
        }
        last = MifMatchEquals();
        if (last->matched == 0) {
            error = kMifErrExpectingEquals;
            break;
        }
        const bool integer = upperLetter(pattern[statement]) == 'I';
        last = integer ? MifMatchNumber(nullptr) : MifMatchLiteral(nullptr);
        if (last->matched == 0) {
            error = integer ? kMifErrExpectingInteger : kMifErrExpectingLiteral;
            break;
        }
        // A copy, because the next match overwrites the record that last points to.
        const MifMatchEntry value = last->entries[0];
        const std::string_view text = MifEntryText(value);
        // An integer of 0 is refused, and so is one that wraps to 0, such as 4294967296. A literal
        // must have 1 to 256 characters.
        if (integer ? MifParseNumber(text) == 0 : (text.empty() || text.size() > 256)) {
            error = kMifErrIllegalValue;
            break;
        }
        // Duplicates never get this far, so count stays below n and the entry is in range.
        h.entries[h.count] = value;
        h.statementOrder[h.count] = static_cast<uint16_t>(statement);
        ++h.count;
        seen[statement] = true;
    }
    // Missing statements are looked for only after an error-free run, so a header gives at most
    // one message. That message points at the token that ended the header.
    if (error == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            if (pattern[i] == upperLetter(pattern[i]) && !seen[i]) {
                error = kMifErrExpectingClassNameId;
                break;
            }
        }
    }
    if (error != 0) {
        // Copied before the skip below reuses the pattern record.
        const MifMatchEntry at = last != nullptr ? last->entries[0] : MifCurrentEntry();
        MifReportAt(at, MifBlockCode(kMifSeverityError, error));
        // Puts the last consumed token back under the cursor, for instance the repeated keyword or
        // the illegal value, so the skip examines it too.
        MifStepBackToken();
        MifSkipToBlockEnd();
        // count may still cover values accepted before the error, so callers must test matched
        // before using them.
        h.matched = 0;
        return &h;
    }
    h.matched = 1;
    return &h;
}

// statementIndex is the position in the pattern, not in the source. nullptr means the statement
// was absent; otherwise the pointer leads into the header record and its contents change with the
// next header.
const MifMatchEntry* MifHeaderValue(const MifMatch* header, uint16_t statementIndex)
{
    if (header == nullptr) {
        return nullptr;
    }
    for (uint16_t i = 0; i < header->count && i < kMifMatchEntries; ++i) {
        if (header->statementOrder[i] == statementIndex) {
            return &header->entries[i];
        }
    }
    return nullptr;
}

namespace {

// matched is 0 in two cases: the keyword is absent, with no message and the cursor unmoved, or the
// '=' or the literal is missing, which has been reported and leaves the cursor past the keyword.
MifMatch* parseTextStatement(MifKeywordId keyword, uint32_t* position, bool pragma)
{
    MifMatch* m = MifMatchKeyword(keyword);
    if (m->matched == 0) {
        return m;
    }
    if (pragma) {
        const MifBlockSubject subject = parser().subject;
        const uint16_t level = parser().specLevel;
        const bool early = ((subject == MifBlockSubject::Attribute || subject == MifBlockSubject::Component) && level < 20) ||
                           (subject == MifBlockSubject::Group && level < 11);
        if (early) {
            // Has to precede the next match, which would replace the keyword's entry in m.
            MifReportAt(m->entries[0], MifBlockCode(kMifSeverityWarning, kMifErrNotImplemented));
        }
    }
    m = MifMatchEquals();
    if (m->matched == 0) {
        MifReportAt(m->entries[0], MifBlockCode(kMifSeverityError, kMifErrExpectingEquals));
        return m;
    }
    m = MifMatchLiteral(nullptr);
    if (m->matched == 0) {
        MifReportAt(m->entries[0], MifBlockCode(kMifSeverityError, kMifErrExpectingLiteral));
        return m;
    }
    // 0 at *position marks a statement not seen yet. A repeat is reported and the first value
    // stays, while the match still counts as successful.
    if (position != nullptr && *position == 0) {
        *position = m->entries[0].value;
    } else {
        MifReportAt(m->entries[0], MifBlockCode(kMifSeverityError, kMifErrDuplicate));
    }
    return m;
}

}  // namespace

MifMatch* MifParseDescription(uint32_t* position) { return parseTextStatement(parser().slots.description, position, false); }
MifMatch* MifParsePragma(uint32_t* position) { return parseTextStatement(parser().slots.pragma, position, true); }

// Leaves the cursor past the End statement of the current block. The End of another kind of block
// fails on its second keyword and is passed over. With no subject, or in a table, nothing moves.
void MifSkipToBlockEnd()
{
    const MifKeywordId keyword = blockKeyword(parser().subject);
    if (keyword != 0) {
        MifSkipToTokens("KK", parser().slots.end, static_cast<unsigned>(keyword));
    }
}

// ---- numbers and names ------------------------------------------------------------------------

uint32_t MifParseNumber(std::string_view text)
{
    const uint32_t base = numberBase(text);
    uint32_t value = 0;
    for (char c : text) {
        value = value * base + digitValue(c);
    }
    return value;
}

// Follows the same digit and prefix rules, with the running value wrapping modulo 2^64.
uint64_t MifParseNumber64(std::string_view text)
{
    const uint64_t base = numberBase(text);
    uint64_t value = 0;
    for (char c : text) {
        value = value * base + digitValue(c);
    }
    return value;
}

// Two's complement negation: 0 stays 0, and 5 becomes 2^64 - 5, which MifAdd64 then subtracts by
// wrapping around.
uint64_t MifNegate64(uint64_t value) { return ~value + 1u; }
uint64_t MifAdd64(uint64_t a, uint64_t b) { return a + b; }

uint16_t MifEnvironmentIndex(const MifCountedString& name)
{
    static constexpr std::array<std::string_view, 6> kNames = {"DOS", "MACOS", "OS2", "UNIX", "WIN16", "WIN32"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i]) {
            // Counts from 1, so that 0 can mean an unknown name.
            return static_cast<uint16_t>(i + 1);
        }
    }
    return 0;
}

const char* MifEnvironmentName(MifKeywordId id)
{
    static constexpr std::array<const char*, 6> kNames = {"DOS", "MACOS", "OS2", "UNIX", "WIN16", "WIN32"};
    if (id < kMifKwDos || id > kMifKwWin32) {
        return nullptr;
    }
    // Relies on the ids from kMifKwDos to kMifKwWin32 being six consecutive values in the order of
    // kNames.
    return kNames[id - kMifKwDos];
}

// Synonyms share one number, as Int and Integer both give 5; an unknown name gives 0.
uint32_t MifDataTypeFromName(const MifCountedString& name)
{
    struct Entry {
        std::string_view name;
        uint32_t type;
    };
    static constexpr std::array<Entry, 9> kTypes = {{{"Counter", 1}, {"Counter32", 1}, {"Counter64", 2},
                                                     {"Gauge", 3}, {"Int", 5}, {"Integer", 5},
                                                     {"Octetstring", 7}, {"Displaystring", 8}, {"String", 8}}};
    for (const Entry& e : kTypes) {
        if (name == e.name) {
            return e.type;
        }
    }
    return 0;
}

// ---- hooks ------------------------------------------------------------------------------------

MifModelHooks MifSetModelHooks(const MifModelHooks& h)
{
    // Copied before the assignment, so the caller can put the earlier hooks back later.
    const MifModelHooks previous = hooks();
    hooks() = h;
    return previous;
}

MifModelHooks MifGetModelHooks() { return hooks(); }
