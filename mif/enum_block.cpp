// Enumeration blocks: named integer values, at component level under a name or inline in an
// attribute's Type statement.
#include <unordered_set>

#include "block_common.h"
#include "block_parsers.h"

namespace {

// The statement that stands where End Enum should: its error number and place.
std::uint16_t badEnumEnd(MifMatchEntry& at) {
    // A token that is not an identifier is itself the place of the error. After an identifier the
    // fault is put further on: at the '=' when one follows, as the literal is then what is
    // missing.
    at = MifCurrentEntry();
    if (at.type != kMifTokIdentifier) return kMifErrExpectingValue;
    MifMatch* m = MifMatchTokens("IC", nullptr, '=');
    if (m->matched) {
        at = m->entries[1];
        return kMifErrExpectingLiteral;
    }
    // A failed match still carries the entries it looked at: the second is what stood in place of
    // '='; with one entry only, that one is blamed.
    at = m->entries[m->count > 1 ? 1 : 0];
    return kMifErrExpectingEquals;
}

// The optional Type statement: 0, or the error number with its place.
std::uint16_t parseEnumType(MifMatchEntry& at) {
    const MifKeywordSlots& kw = MifKeywords();
    // Type is optional, so its absence is a success and leaves the place unset.
    if (!MifMatchKeyword(kw.type)->matched) return 0;
    if (!MifMatchEquals()->matched) {
        at = MifCurrentEntry();
        return kMifErrExpectingEquals;
    }
    if (!MifMatchIdentifier(nullptr)->matched) {
        at = MifCurrentEntry();
        return kMifErrIllegalValue;
    }
    at = MifPatternMatch()->entries[0];
    std::uint32_t type = MifDataTypeFromName(MifEntryString(at));
    // Two different faults: a name that is no data type at all is an illegal value, while a known
    // type other than integer is refused as not implemented. As integer alone passes, the type
    // need not be stored.
    if (type == 0) return kMifErrIllegalValue;
    if (type != kMifTypeInteger) return kMifErrNotImplemented;
    return 0;
}

// The value lines: 0, or the error number with its place.
std::uint16_t parseEnumValues(MifEnum& e, MifMatchEntry& at) {
    std::unordered_set<std::int32_t> seen;
    while (MifMatchTokens("cNCL", '-', nullptr, '=', nullptr)->matched) {
        const MifMatch& m = *MifPatternMatch();
        // The minus sign is optional and shifts the entries: -5 = "Off" gives four, with the
        // number at index 1; 5 = "Off" gives three, with it at index 0. The literal is last in
        // both.
        bool negative = m.count == 4;
        MifMatchEntry first = m.entries[0];
        MifMatchEntry number = m.entries[negative ? 1 : 0];
        MifMatchEntry literal = m.entries[m.count - 1];
        std::uint32_t value = MifParseNumber(MifEntryText(number));
        // Negating in unsigned arithmetic wraps without overflow: 5 becomes 4294967291, which
        // converts to -5 as a signed value.
        if (negative) value = 0u - value;
        auto signedValue = static_cast<std::int32_t>(value);
        // Duplicates are judged on the final signed value, and the error points at the line's
        // first token, the minus sign included.
        if (!seen.insert(signedValue).second) {
            at = first;
            return kMifErrConflict;
        }
        e.values.push_back({signedValue, literal.value, MifEntryString(literal)});
    }
    return 0;
}

}  // namespace

MifEnum* MifParseEnum(MifGroup* owner, std::uint32_t attributeId, MifAttribute* holder) {
    return MifGuardMemory(kMifSubjectEnum, kMifErrOutOfMemory, [&]() -> MifEnum* {
        const MifKeywordSlots& kw = MifKeywords();
        MifModel& model = MifCurrentModel();
        MifSetBlockSubject(MifBlockSubject::Enum);
        bool inlineEnum = holder != nullptr;
        // The name is required at component level but optional inline, where it is not kept.
        MifMatch* header = MifParseHeader(inlineEnum ? "l" : "L", kw.name);
        if (!header->matched) return nullptr;
        std::optional<std::string> name;
        if (!inlineEnum) {
            MifMatchEntry nameToken = *MifHeaderValue(header, 0);
            name = MifEntryString(nameToken);
            // Tested before anything is appended, so the earlier enumeration stands and there is
            // nothing to drop.
            if (model.findEnum(*name) != nullptr) {
                MifBlockError(nameToken, kMifErrConflict);
                MifSkipToTokens("KK", kw.end, kw.enumeration);
                return nullptr;
            }
        }
        // The enumeration enters its list first and is filled in place, so each failure from here
        // on must call drop.
        MifEnum* e;
        if (inlineEnum) {
            e = holder->inlineEnums.emplace_back(std::make_unique<MifEnum>()).get();
        } else {
            e = &model.appendEnum(std::move(name));
        }
        e->owner = owner;
        e->attributeId = attributeId;
        auto drop = [&] {
            if (inlineEnum) {
                std::erase_if(holder->inlineEnums, [e](const auto& p) { return p.get() == e; });
            } else {
                model.dropEnum(e);
            }
        };

        MifMatchEntry at;
        std::uint16_t error = parseEnumType(at);
        if (error == 0) error = parseEnumValues(*e, at);
        if (error == 0) {
            MifMatch* end = MifMatchTokens("KK", kw.end, kw.enumeration);
            if (end->matched) {
                // End Enum is already consumed here, so an empty enumeration is dropped without
                // the skip that the other errors need.
                if (!e->values.empty()) return e;
                MifBlockError(end->entries[1], kMifErrMissingStatements);
                drop();
                return nullptr;
            }
            error = badEnumEnd(at);
        }
        MifBlockError(at, error);
        MifSkipToTokens("KK", kw.end, kw.enumeration);
        drop();
        return nullptr;
    });
}
