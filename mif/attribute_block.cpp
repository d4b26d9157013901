// Attribute blocks: id and name, access, storage, data type with size, and the value.
#include <array>
#include <string_view>

#include "block_common.h"
#include "block_parsers.h"

namespace {

// Parses one attribute block from the token stream into the model. MifParseAttribute reads the
// header, appends the attribute to its group, then takes body statements one at a time until none
// begins; it drops the attribute again when the end checks fail or End Attribute is not found. The
// statement parsers all write into the same MifAttribute, where zero access, zero type and
// negative storage mean not yet stated, which is how repeats are noticed. Order matters for Value:
// it is refused until a Type has been given.
struct TypeName {
    std::string_view name;
    std::uint32_t type;
};
// Some names share a type: String equals Displaystring, Int equals Integer and Int64 equals
// Integer64, so stating both of a pair counts as a duplicate, not a conflict.
constexpr std::array<TypeName, 11> kTypeNames{{{"Counter", kMifTypeCounter},
                                               {"Counter64", kMifTypeCounter64},
                                               {"Date", kMifTypeDate},
                                               {"Gauge", kMifTypeGauge},
                                               {"Octetstring", kMifTypeOctetString},
                                               {"Displaystring", kMifTypeDisplayString},
                                               {"String", kMifTypeDisplayString},
                                               {"Integer", kMifTypeInteger},
                                               {"Int", kMifTypeInteger},
                                               {"Integer64", kMifTypeInteger64},
                                               {"Int64", kMifTypeInteger64}}};

// The default covers Counter, Gauge and Integer. String types do not come here, since parseType
// sends them to parseStringSize.
std::uint32_t fixedSize(std::uint32_t type) {
    switch (type) {
        case kMifTypeCounter64:
        case kMifTypeInteger64: return 8;
        case kMifTypeDate: return kBifDateSize;
        default: return 4;
    }
}

bool isStringType(std::uint32_t type) {
    return type == kMifTypeOctetString || type == kMifTypeDisplayString;
}

bool isWide(std::uint32_t type) {
    return type == kMifTypeCounter64 || type == kMifTypeInteger64;
}

// Enumerated attributes pass as well, because parseType stores them as Integer.
bool isNumericType(std::uint32_t type) {
    return type == kMifTypeCounter || type == kMifTypeCounter64 || type == kMifTypeGauge ||
           type == kMifTypeInteger || type == kMifTypeInteger64;
}

std::uint32_t accessOf(const MifAttribute& a) { return a.access & kMifAccessMask; }

void parseAccess(MifAttribute& a) {
    if (!MifMatchEquals()->matched) return MifBlockError(MifCurrentEntry(), kMifErrExpectingEquals);
    static constexpr std::pair<const char*, std::uint32_t> kAccess[] = {
        {"Read-only", kMifAccessReadOnly},
        {"Read-write", kMifAccessReadWrite},
        {"Write-only", kMifAccessWriteOnly}};
    std::uint32_t access = 0;
    for (const auto& [name, value] : kAccess)
        if (MifMatchIdentifier(name)->matched) {
            access = value;
            break;
        }
    if (access == 0) return MifBlockError(MifCurrentEntry(), kMifErrIllegalValue);
    MifMatchEntry at = MifPatternMatch()->entries[0];
    // Read-only together with a value or mark is taken as the default that parseValue filled in,
    // so a later Access may replace it. For example, Value = 5 followed by Access = Read-write
    // ends as Read-write, while Read-write followed by any second Access is a duplicate.
    bool setByValue = accessOf(a) == kMifAccessReadOnly && (a.value || a.marked());
    // Bits outside kMifAccessMask are kept, so a mark set by an earlier Value statement is not
    // lost with the old access.
    if (accessOf(a) == 0 || setByValue)
        a.access = (a.access & ~kMifAccessMask) | access;
    else
        return MifBlockError(at, kMifErrDuplicate);
    // Catches Value before Access; the opposite order is caught by the value parsers.
    if (accessOf(a) == kMifAccessWriteOnly && a.value) MifBlockError(at, kMifErrWriteOnly);
}

void parseStorage(MifAttribute& a) {
    if (!MifMatchEquals()->matched) return MifBlockError(MifCurrentEntry(), kMifErrExpectingEquals);
    std::int32_t storage;
    if (MifMatchIdentifier("Common")->matched)
        storage = 1;
    else if (MifMatchIdentifier("Specific")->matched)
        storage = 0;
    else
        return MifBlockError(MifCurrentEntry(), kMifErrIllegalValue);
    MifMatchEntry at = MifPatternMatch()->entries[0];
    // The first storage stays in force either way: Common twice is a duplicate, Common then
    // Specific a conflict.
    if (a.storage < 0)
        a.storage = storage;
    else
        MifBlockError(at, a.storage == storage ? kMifErrDuplicate : kMifErrConflict);
}

// The optional "(n)" after a string type.
void parseStringSize(MifAttribute& a) {
    // Without parentheses the size is left alone. If it is still 0 when a literal value arrives,
    // parseLiteralValue derives it from the text.
    if (!MifMatchOpenParen()->matched) return;
    if (!MifMatchNumber(nullptr)->matched)
        return MifBlockError(MifCurrentEntry(), kMifErrExpectingInteger);
    MifMatchEntry number = MifPatternMatch()->entries[0];
    std::uint32_t n = MifParseNumber(MifEntryText(number));
    // n + 4 must not wrap: a sum below 4 would leave no room even for the length word.
    if (n > 0xFFFFFFFFu - 4) return MifBlockError(number, kMifErrIllegalValue);
    // The four extra bytes are for the length word, so String(32) gives a size of 36. The size is
    // stored before the closing parenthesis is checked and stays if that is missing.
    a.size = n + 4;
    if (!MifMatchCloseParen()->matched) MifBlockError(MifCurrentEntry(), kMifErrExpectingParen);
}

// Accepts three forms: a type name, the quoted name of an enumeration the model already holds, or
// an inline Start Enum block. Both enumeration forms end up as a four-byte Integer with
// a.enumeration set. A type that is already there is not replaced; a repeat is only reported.
void parseType(MifGroup& group, MifAttribute& a) {
    const MifKeywordSlots& kw = MifKeywords();
    if (!MifMatchEquals()->matched) return MifBlockError(MifCurrentEntry(), kMifErrExpectingEquals);
    MifMatchEntry current = MifCurrentEntry();
    if (current.type == kMifTokIdentifier) {
        std::string_view word = MifEntryText(current);
        for (const TypeName& t : kTypeNames) {
            if (word != t.name) continue;
            // The word is consumed even when the type turns out to be a repeat, so parsing goes on
            // behind it; the saved entry still gives the error its place.
            MifReadNextToken();
            if (a.type != 0) return MifBlockError(current, a.type == t.type ? kMifErrDuplicate : kMifErrConflict);
            a.type = t.type;
            // True for Octetstring, Displaystring and String, the names that may carry a size in
            // parentheses.
            if (t.name.find("tring") != std::string_view::npos)
                parseStringSize(a);
            else
                a.size = fixedSize(t.type);
            return;
        }
    }
    if (MifMatchLiteral(nullptr)->matched) {
        MifMatchEntry literal = MifPatternMatch()->entries[0];
        MifEnum* e = MifCurrentModel().findEnum(MifEntryString(literal));
        if (a.type == 0) {
            if (e == nullptr) return MifBlockError(literal, kMifErrIllegalValue);
            a.enumeration = e;
            a.type = kMifTypeInteger;
            a.size = 4;
        } else {
            MifBlockError(literal, e != nullptr && a.enumeration == e ? kMifErrDuplicate : kMifErrConflict);
        }
        return;
    }
    if (MifMatchTokens("KK", kw.start, kw.enumeration)->matched) {
        MifMatchEntry enumKeyword = MifPatternMatch()->entries[1];
        MifParseEnum(&group, a.id, &a);
        // Makes the attribute the subject of messages again after the nested block.
        MifSetBlockSubject(MifBlockSubject::Attribute);
        // The first inline enumeration of this attribute that was accepted.
        MifEnum* e = a.inlineEnums.empty() ? nullptr : a.inlineEnums.front().get();
        if (a.type == 0) {
            // e is null when no inline enumeration was accepted. The attribute then still becomes
            // a plain Integer, so a following Value is not also reported for a missing type.
            a.enumeration = e;
            a.type = kMifTypeInteger;
            a.size = 4;
        } else {
            MifBlockError(enumKeyword, e != nullptr && a.enumeration == e ? kMifErrDuplicate : kMifErrConflict);
        }
        return;
    }
    MifBlockError(MifCurrentEntry(), kMifErrIllegalValue);
}

// The cursor moves one token forward and the error is reported there.
void errorAtNext(std::uint16_t errorNumber) { MifBlockError(MifNextEntry(), errorNumber); }

// Converts a quoted value according to the type. The enumeration test has to come before the final
// branch, because an enumerated attribute has type Integer and a plain Integer takes no quoted
// value.
void parseLiteralValue(const MifGroup& group, MifAttribute& a, const MifMatchEntry& literal) {
    std::string text = MifEntryString(literal);
    // The value itself is the fault: moving on past it would swallow the End statement.
    if (accessOf(a) == kMifAccessWriteOnly) return MifBlockError(literal, kMifErrWriteOnly);
    if (a.type == kMifTypeDate) {
        bool defaulted = text.empty();
        // An empty date is filled in: with the current date for attribute 5 of group 1, with the
        // zero date elsewhere. MifMakeDate is told that the date was defaulted.
        if (defaulted) text = group.id == 1 && a.id == 5 ? MifCurrentDate() : kMifZeroDate;
        if (!MifIsValidDate(text)) return MifBlockError(literal, kMifErrIllegalValue);
        a.value = MifMakeDate(text, defaulted);
    } else if (a.enumeration != nullptr) {
        for (const MifEnumValue& v : a.enumeration->values)
            if (v.text == text) {
                // The number is stored, not the text: with 3 = "State 3" in the enumeration, the
                // value "State 3" becomes 3.
                a.value = static_cast<std::uint32_t>(v.value);
                return;
            }
        MifBlockError(literal, kMifErrIllegalValue);
    } else if (isStringType(a.type)) {
        // Compared in 64 bits, with the length word included. String(4) has size 8, so "abcdef"
        // needs 10, draws a warning and is cut to "abcd". A size from parseStringSize is at least
        // 4, so the subtraction below cannot wrap.
        std::uint64_t needed = std::uint64_t{text.size()} + 4;
        if (a.size == 0) a.size = static_cast<std::uint32_t>(needed);
        if (needed > a.size) {
            MifBlockMessage(literal, kMifSeverityWarning, kMifErrIllegalSize);
            text.resize(a.size - 4);
        }
        a.value = std::move(text);
    } else {
        MifBlockError(literal, kMifErrIllegalValue);
    }
}

void parseNumberValue(MifAttribute& a, const MifMatch& match) {
    // Two entries mean a minus sign and a number, one means the number alone. The last entry is
    // therefore the number in both cases, and the first is where the value begins.
    bool negative = match.count == 2;
    MifMatchEntry first = match.entries[0];
    MifMatchEntry number = match.entries[match.count - 1];
    std::string text = MifEntryString(number);
    if (accessOf(a) == kMifAccessWriteOnly) return MifBlockError(first, kMifErrWriteOnly);
    if (negative) {
        // Only the two Integer types take a minus sign; Counter, Counter64 and Gauge are refused
        // here.
        if (a.type != kMifTypeInteger && a.type != kMifTypeInteger64)
            return MifBlockError(number, kMifErrIllegalValue);
        // Negative values are kept as two's-complement bits in an unsigned type: Integer -42 is
        // stored as 4294967254.
        if (a.type == kMifTypeInteger64)
            a.value = MifNegate64(MifParseNumber64(text));
        else
            a.value = static_cast<std::uint32_t>(0u - MifParseNumber(text));
    } else if (isWide(a.type)) {
        a.value = MifParseNumber64(text);
    } else {
        a.value = MifParseNumber(text);
    }
    // Reported after the value is stored, so the end checks do not add a missing-value error for
    // the same statement.
    if (!isNumericType(a.type)) MifBlockError(first, kMifErrIllegalValue);
}

// Takes a quoted literal, a number with an optional minus, an asterisk with a path name, or one of
// the words Unsupported and Unknown. A second Value is refused whether the first left a value or a
// mark.
void parseValue(const MifGroup& group, MifAttribute& a) {
    if (a.value || a.marked()) return errorAtNext(kMifErrDuplicate);
    // A value without a stated access makes the attribute Read-only for now; parseAccess can still
    // change that.
    if (accessOf(a) == 0) a.access |= kMifAccessReadOnly;
    if (a.type == 0) return errorAtNext(kMifErrTypeMissing);
    if (!MifMatchEquals()->matched) return MifBlockError(MifCurrentEntry(), kMifErrExpectingEquals);
    if (MifMatchLiteral(nullptr)->matched) {
        MifMatchEntry literal = MifPatternMatch()->entries[0];
        return parseLiteralValue(group, a, literal);
    }
    if (MifMatchTokens("cN", '-', nullptr)->matched) {
        MifMatch match = *MifPatternMatch();
        return parseNumberValue(a, match);
    }
    if (MifMatchTokens("CL", '*', nullptr)->matched) {
        MifMatchEntry literal = MifPatternMatch()->entries[1];
        std::string path = MifEntryString(literal);
        // The path name says nothing about the size of the data, so an unsized attribute gets the
        // largest one. Being non-zero, it also passes the size check at End Attribute.
        if (a.size == 0) {
            a.size = 0xFFFFFFFFu;
            if (MifSpecLevelInForce() == 20)
                MifBlockMessage(literal, kMifSeverityWarning, kMifErrIllegalSize);
        }
        if (!MifPathExists(path, nullptr)) return MifBlockError(literal, kMifErrExpectingOverlay);
        // The value holds the name of the path, not data; the instrumented flag tells the two
        // apart.
        a.value = std::move(path);
        a.instrumented = 1;
        return;
    }
    if (MifMatchIdentifier("Unsupported")->matched) {
        a.access |= kMifAccessUnsupported;
        return;
    }
    if (MifMatchIdentifier("Unknown")->matched) {
        // Level 10 only warns and sets no mark, so the end checks can still report the value as
        // missing.
        if (MifSpecLevelInForce() == 10)
            MifBlockMessage(MifCurrentEntry(), kMifSeverityWarning, kMifErrExpectingValue);
        else
            a.access |= kMifAccessUnknown;
        return;
    }
    MifBlockError(MifCurrentEntry(), kMifErrExpectingValue);
}

// One statement of the attribute body; false when none begins here. The current keyword picks
// the statement, so only the one that can match is tried.
bool parseAttributeBodyItem(MifGroup& group, MifAttribute& a) {
    const MifKeywordSlots& kw = MifKeywords();
    MifSetBlockSubject(MifBlockSubject::Attribute);
    MifMatchEntry current = MifCurrentEntry();
    if (current.type != kMifTokKeyword) return false;
    // The token's value is compared whole: a value that only matches in its low 16 bits is no
    // keyword of the table, and the statement's own match would refuse it.
    const std::uint32_t keyword = current.value;
    if (keyword == kw.description) return MifParseTextStatement(&MifParseDescription, &a.description);
    if (keyword == kw.pragma) return MifParseTextStatement(&MifParsePragma, &a.pragma);
    if (keyword != kw.access && keyword != kw.storage && keyword != kw.type && keyword != kw.value)
        return false;
    MifMatchKeyword(static_cast<MifKeywordId>(keyword));
    if (keyword == kw.access)
        parseAccess(a);
    else if (keyword == kw.storage)
        parseStorage(a);
    else if (keyword == kw.type)
        parseType(group, a);
    else
        parseValue(group, a);
    return true;
}

// The end checks at End Attribute; false when the attribute is rejected.
bool attributeEndChecks(const MifGroup& group, MifAttribute& a, const MifMatchEntry& at) {
    // Defaults for statements that were left out: Read-only access and, with 0, Specific storage.
    if (a.access == 0) a.access = kMifAccessReadOnly;
    if (a.storage < 0) a.storage = 0;
    // Only the first fault found is reported. A value may be absent in a group with id 0 and in a
    // Write-only attribute: an Integer without Value is rejected in group 2 but accepted in group
    // 0.
    std::uint16_t error = 0;
    if (a.type == 0)
        error = kMifErrTypeMissing;
    else if (a.size == 0)
        error = kMifErrSizeMissing;
    else if (group.id != 0 && !a.value && !a.marked() && accessOf(a) != kMifAccessWriteOnly)
        error = kMifErrValueMissing;
    if (error == 0) return true;
    MifBlockError(at, error);
    return false;
}

}  // namespace

void MifParseAttribute(MifGroup& group) {
    MifGuardMemory(kMifSubjectAttribute, kMifErrOutOfMemory, [&group] {
        const MifKeywordSlots& kw = MifKeywords();
        MifModel& model = MifCurrentModel();
        MifSetBlockSubject(MifBlockSubject::Attribute);
        MifMatch* header = MifParseHeader("IL", kw.id, kw.name);
        if (!header->matched) return;
        std::uint32_t id = MifParseNumber(MifEntryText(*MifHeaderValue(header, 0)));
        std::string name = MifEntryString(*MifHeaderValue(header, 1));
        // Tested before anything is appended, so the attribute already holding this id stays
        // untouched and the repeated block is skipped up to its End Attribute.
        if (group.attributes.count(id) != 0) {
            MifBlockError(header->entries[1], kMifErrConflict);
            MifSkipToTokens("KK", kw.end, kw.attribute);
            return;
        }
        // The attribute belongs to the group before its body is read, so each failing way out must
        // drop it, and a must not be used after that.
        MifAttribute& a = model.appendAttribute(group, id, std::move(name));

        while (parseAttributeBodyItem(group, a)) {
        }
        MifSetBlockSubject(MifBlockSubject::Attribute);
        MifMatch* end = MifMatchTokens("KK", kw.end, kw.attribute);
        if (end->matched) {
            if (!attributeEndChecks(group, a, end->entries[1])) model.dropAttribute(&a);
            return;
        }
        // The body stopped at something that is neither a statement nor End Attribute. Skipping to
        // the end of the block keeps its remaining tokens from being parsed as part of the group.
        MifBlockError(MifCurrentEntry(), kMifErrExpectingStatement);
        MifSkipToTokens("KK", kw.end, kw.attribute);
        model.dropAttribute(&a);
    });
}
