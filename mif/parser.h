// The MIF parser framework shared by every block parser: the DMI specification level, the
// keyword slots, the token-pattern matcher, the skip that recovers from a fault, the block-header
// parser, the Description and Pragma statements, the integer parsers, the name tables, the block
// subject that places each message, and the parse driver.
//
// A FATAL message (MifReportMessage with a code of value 4000) throws MifFatalStop; MifParse
// catches it and returns 4000. Block parsers let it pass (hold resources in RAII objects).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keywords.h"
#include "messages.h"
#include "scanner.h"
#include "token_file.h"

inline constexpr std::size_t kMifMatchEntries = 10;

// One token as the matcher saw it.
struct MifMatchEntry {
    uint32_t serial = 0;
    uint32_t line = 0;
    uint32_t column = 0;
    uint32_t type = 0;   // MifTokenType
    uint32_t value = 0;  // Keyword: keyword id; else the text position (0 for EOF)
};

// The result of a pattern match or of a block header.
struct MifMatch {
    uint32_t matched = 0;
    uint16_t count = 0;
    uint16_t statementOrder[kMifMatchEntries] = {};  // header parser only: statement index per entry
    MifMatchEntry entries[kMifMatchEntries] = {};
};

// One argument of a token pattern; its meaning depends on the letter it goes with:
// C a character (0 any), K a keyword id (0 any), I/L/N a text (nullptr any).
class MifPatternArg {
public:
    MifPatternArg(char character) : number_(static_cast<unsigned char>(character)) {}
    MifPatternArg(int number) : number_(static_cast<uint32_t>(number)) {}
    MifPatternArg(unsigned number) : number_(number) {}
    MifPatternArg(std::nullptr_t) {}
    MifPatternArg(const char* text) : text_(text ? text : ""), hasText_(text != nullptr) {}
    MifPatternArg(std::string_view text) : text_(text), hasText_(true) {}
    MifPatternArg(const std::string& text) : text_(text), hasText_(true) {}

    uint32_t number() const { return number_; }
    bool hasText() const { return hasText_; }
    std::string_view text() const { return text_; }

private:
    uint32_t number_ = 0;
    std::string_view text_;
    bool hasText_ = false;
};

// The block now being parsed; selects the subject part of every message code.
enum class MifBlockSubject : uint16_t {
    None = 0,
    Attribute = 1,
    Component = 2,
    Enum = 3,
    Group = 4,
    Path = 5,
    Table = 6,
};

// Keyword ids looked up by name at reset; block parsers compare keyword tokens with these.
struct MifKeywordSlots {
    MifKeywordId access, attribute, classKw, comment, component, description, pragma, end,
        enumeration, environment, group, id, key, language, name, path, start, storage, table, type,
        value, dos, macos, os2, unix, win16, win32;
};

// ---- level, reset, driver -------------------------------------------------------------------
uint16_t MifSetSpecLevelUnlocked(uint16_t level);  // the lock-free form of MifSetSpecLevel
uint16_t MifSpecLevelInForce();
void MifResetParser();
const MifKeywordSlots& MifKeywords();
// Parses the open token file (cursor on BOF); the highest severity x 1000, or 4000 after FATAL.
uint32_t MifParse();

// ---- block subject and messages ---------------------------------------------------------------
void MifSetBlockSubject(MifBlockSubject subject);
MifBlockSubject MifGetBlockSubject();
uint16_t MifSubjectBase();
// severity x 1000 + the current subject base + error number.
MifMessageCode MifBlockCode(uint16_t severity, uint16_t errorNumber);
// Reports code at the entry's line and column (throws MifFatalStop for FATAL codes).
void MifReportAt(const MifMatchEntry& at, MifMessageCode code);

// ---- tokens as entries ------------------------------------------------------------------------
inline MifMatchEntry MifEntryOf(const MifToken& token)
{
    return MifMatchEntry{token.serial, token.line, token.column, token.type, token.value};
}
// The token under the cursor.
inline MifMatchEntry MifCurrentEntry() { return MifEntryOf(MifCurrentToken()); }
// The entry's text (Character, Identifier, Literal, Number), at most 508 characters; "" for
// keywords, BOF and EOF. Valid only until the next read of a token or a text, or the next
// message: use it at once or copy it (MifEntryString).
inline std::string_view MifEntryText(const MifMatchEntry& entry)
{
    return MifTokenTypeHasText(entry.type) ? MifTokenTextViewAt(entry.value) : std::string_view();
}

// ---- patterns ---------------------------------------------------------------------------------
// The pattern record (overwritten by every match) and the header record.
MifMatch* MifPatternMatch();
MifMatch* MifHeaderMatch();
void MifClearPatternMatch();

MifMatch* MifMatchTokensList(std::string_view pattern, std::span<const MifPatternArg> args);
MifMatch* MifSkipToTokensList(std::string_view pattern, std::span<const MifPatternArg> args);

// MifMatchTokens("KK", kw.start, kw.component): one argument per pattern letter.
template <typename... Args>
MifMatch* MifMatchTokens(std::string_view pattern, Args&&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return MifMatchTokensList(pattern, {});
    } else {
        const MifPatternArg list[] = {MifPatternArg(args)...};
        return MifMatchTokensList(pattern, list);
    }
}

// Goes forward to the first place where the pattern matches (at or after the cursor) and stands
// after it; FATAL 4406 at the EOF token when the end of the file comes first.
template <typename... Args>
MifMatch* MifSkipToTokens(std::string_view pattern, Args&&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        return MifSkipToTokensList(pattern, {});
    } else {
        const MifPatternArg list[] = {MifPatternArg(args)...};
        return MifSkipToTokensList(pattern, list);
    }
}

MifMatch* MifMatchKeyword(MifKeywordId id);
MifMatch* MifMatchIdentifier(const char* text);
MifMatch* MifMatchLiteral(const char* text);
MifMatch* MifMatchNumber(const char* text);
MifMatch* MifMatchChar(char character);
MifMatch* MifMatchEquals();
MifMatch* MifMatchComma();
MifMatch* MifMatchOpenBrace();
MifMatch* MifMatchCloseBrace();
MifMatch* MifMatchOpenParen();
MifMatch* MifMatchCloseParen();

// ---- shared block statements ------------------------------------------------------------------
// Header statements: one letter ("L" literal, "I" integer; lower case optional) and one keyword id
// per statement. On error: reported, cursor back one token, skipped to the block end, matched 0.
MifMatch* MifParseHeaderList(std::string_view pattern, std::span<const MifKeywordId> ids);
template <typename... Ids>
MifMatch* MifParseHeader(std::string_view pattern, Ids... ids)
{
    if constexpr (sizeof...(Ids) == 0) {
        return MifParseHeaderList(pattern, {});
    } else {
        const MifKeywordId list[] = {static_cast<MifKeywordId>(ids)...};
        return MifParseHeaderList(pattern, list);
    }
}
// The value entry of header statement index (0-based, in pattern order), or nullptr when that
// statement was not given.
const MifMatchEntry* MifHeaderValue(const MifMatch* header, uint16_t statementIndex);

MifMatch* MifParseDescription(uint32_t* position);
MifMatch* MifParsePragma(uint32_t* position);
void MifSkipToBlockEnd();

// ---- numbers and names ------------------------------------------------------------------------
uint32_t MifParseNumber(std::string_view text);
uint64_t MifParseNumber64(std::string_view text);
uint64_t MifNegate64(uint64_t value);
uint64_t MifAdd64(uint64_t a, uint64_t b);
uint16_t MifEnvironmentIndex(const MifCountedString& name);
const char* MifEnvironmentName(MifKeywordId id);
uint32_t MifDataTypeFromName(const MifCountedString& name);

// ---- the model and BIF hooks ------------------------------------------------------------------
// The component model and the BIF writer plug in here. Any hook may be null: without
// parseComponent the parser skips the component body to End Component; without writeBif no output
// is written (result 1).
struct MifModelHooks {
    void (*resetModel)() = nullptr;                       // clear and free the model lists
    void (*parseComponent)() = nullptr;                   // after Start Component was consumed
    int (*writeBif)(const std::string& path) = nullptr;   // 0 written, 1 failed
};
// Installs hooks; returns the ones in force before.
MifModelHooks MifSetModelHooks(const MifModelHooks& hooks);
MifModelHooks MifGetModelHooks();
