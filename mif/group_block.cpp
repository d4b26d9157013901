// Group blocks, their Key statements and the class-string rules.
#include <algorithm>

#include "block_common.h"
#include "block_parsers.h"

namespace {

// One statement or block of a group body; false when none begins here.
bool parseGroupBodyItem(MifGroup& group) {
    const MifKeywordSlots& kw = MifKeywords();
    // Set again for every item, so a subject left by a nested parser does not carry over into the
    // next one.
    MifSetBlockSubject(MifBlockSubject::Group);
    MifMatchEntry current = MifCurrentEntry();
    if (current.type != kMifTokKeyword) return false;
    if (current.value == kw.start) {
        // A Start that does not open an attribute ends the body loop; MifParseGroup then finds no
        // End Group and reports the token after Start.
        if (!MifMatchTokens("KK", kw.start, kw.attribute)->matched) return false;
        MifParseAttribute(group);
        return true;
    }
    if (current.value == kw.key) {
        // Consumes the Key keyword, because MifParseKey begins at the equals sign. The item counts
        // as handled even when the key list is rejected.
        MifMatchKeyword(kw.key);
        MifParseKey(group);
        return true;
    }
    if (current.value == kw.description)
        return MifParseTextStatement(&MifParseDescription, &group.description);
    if (current.value == kw.pragma) return MifParseTextStatement(&MifParsePragma, &group.pragma);
    return false;
}

// The end checks at End Group; false when the group is rejected.
bool groupEndChecks(const MifGroup& group, const MifMatchEntry& at) {
    if (group.attributes.empty()) {
        MifBlockError(at, kMifErrNoAttributes);
        return false;
    }
    // Id 0 marks a table template, which has to name its keys; a group with a nonzero id may go
    // without.
    if (group.id == 0 && group.keys.empty()) {
        MifReportAt(at, MifCode(kMifSeverityError, kMifSubjectTableTemplate, kMifErrNoKeyStatement));
        return false;
    }
    // Key ids can be resolved only here, since a Key statement may stand before the attributes it
    // names. The first bad id ends the check, so one message at most comes from this loop.
    for (std::uint32_t key : group.keys) {
        auto it = group.attributes.find(key);
        if (it == group.attributes.end() || it->second->marked()) {
            MifReportAt(at, MifCode(kMifSeverityError, kMifSubjectKey, kMifErrIllegalValue));
            return false;
        }
    }
    return true;
}

void keyError(const MifMatchEntry& at, std::uint16_t errorNumber) {
    MifReportAt(at, MifCode(kMifSeverityError, kMifSubjectKey, errorNumber));
}

}  // namespace

// Wants three non-empty parts between bars: in "DMTF|ComponentID|001" the bars are at 4 and 16 and
// the text goes on after 16. Further bars simply belong to the third part. Nothing is returned, so
// the caller adds the group whatever is reported here.
void MifCheckClassString(const MifMatchEntry& classToken, const std::string& className,
                         std::uint32_t id) {
    auto componentIdWarning = [&] {
        MifBlockMessage(classToken, kMifSeverityWarning, kMifErrComponentIdGroup);
    };
    bool wellFormed = false;
    std::size_t bar1 = className.find('|');
    if (bar1 != std::string::npos && bar1 > 0) {
        // For id 1 a wrong first part returns at once: "ACME|Disk" gets only this warning, not the
        // message about its missing third part.
        if (id == 1 && className.compare(0, bar1, "DMTF") != 0) return componentIdWarning();
        std::size_t bar2 = className.find('|', bar1 + 1);
        if (bar2 != std::string::npos && bar2 > bar1 + 1) {
            if (id == 1 && className.compare(bar1 + 1, bar2 - bar1 - 1, "ComponentID") != 0)
                return componentIdWarning();
            wellFormed = bar2 + 1 < className.size();
        }
    }
    if (!wellFormed) {
        MifBlockMessage(classToken, kMifSeverityInfo, kMifErrIllegalValue);
        return;
    }
    if (id != 0) return;
    // Relies on running before MifParseGroup appends the new group, which would otherwise count
    // itself. One error is reported per earlier group of the class, so two matches give two
    // messages.
    std::size_t same = MifCurrentModel().countGroupsWithClass(className);
    for (std::size_t i = 0; i < same; ++i)
        MifReportAt(classToken, MifCode(kMifSeverityError, kMifSubjectTableTemplate, kMifErrConflict));
}

// The group joins the model before its body is read, so the item parsers fill it in place; each
// path that rejects it after that must drop it again.
void MifParseGroup() {
    MifGuardMemory(kMifSubjectGroup, kMifErrOutOfMemory, [] {
        const MifKeywordSlots& kw = MifKeywords();
        MifModel& model = MifCurrentModel();
        MifSetBlockSubject(MifBlockSubject::Group);
        MifMatch* header = MifParseHeader("LiL", kw.classKw, kw.id, kw.name);
        if (!header->matched) return;
        // Copied, so later messages do not depend on the header match still holding its entries.
        MifMatchEntry classToken = *MifHeaderValue(header, 0);
        std::string className = MifEntryString(classToken);
        std::string name = MifEntryString(*MifHeaderValue(header, 2));
        std::uint32_t id = 0;
        const MifMatchEntry* idEntry = MifHeaderValue(header, 1);
        MifMatchEntry idToken;
        if (idEntry != nullptr) {
            idToken = *idEntry;
            id = MifParseNumber(MifEntryText(idToken));
        }

        // Id 0 is exempt, so several templates can coexist. A duplicate is refused before anything
        // is appended, and its body is skipped up to End Group.
        if (id != 0 && model.findGroup(id) != nullptr) {
            MifBlockError(idToken, kMifErrConflict);
            MifSkipToTokens("KK", kw.end, kw.group);
            return;
        }
        MifCheckClassString(classToken, className, id);
        MifGroup& group = model.appendGroup(std::move(name), std::move(className), id);

        while (parseGroupBodyItem(group)) {
        }
        MifSetBlockSubject(MifBlockSubject::Group);
        MifMatch* end = MifMatchTokens("KK", kw.end, kw.group);
        if (end->matched) {
            // entries[1] is the Group keyword of End Group, where the end checks place their
            // messages.
            if (!groupEndChecks(group, end->entries[1])) model.dropGroup(&group);
            return;
        }
        MifMatchEntry current = MifCurrentEntry();
        if (MifIsKeyword(current, kw.start))
            MifBlockError(MifNextEntry(), kMifErrExpectingBlock);
        else
            MifBlockError(current, kMifErrExpectingStatement);
        MifSkipToTokens("KK", kw.end, kw.group);
        model.dropGroup(&group);
    });
}

// Ids gather in a local list that reaches the group only when the whole statement is good, so an
// error leaves group.keys as it was.
void MifParseKey(MifGroup& group) {
    MifGuardMemory(kMifSubjectKey, kMifErrOutOfMemory, [&group] {
        if (!MifMatchEquals()->matched) {
            keyError(MifCurrentEntry(), kMifErrExpectingEquals);
            return;
        }
        std::vector<std::uint32_t> ids;
        MifMatchEntry last;
        do {
            if (!MifMatchNumber(nullptr)->matched) {
                keyError(MifCurrentEntry(), kMifErrExpectingId);
                return;
            }
            last = MifPatternMatch()->entries[0];
            std::uint32_t id = MifParseNumber(MifEntryText(last));
            // Keeps the list ascending and finds repeats in one search: for 3, 1, 3 the list grows
            // to 1, 3 and the last 3 is a conflict.
            auto at = std::lower_bound(ids.begin(), ids.end(), id);
            if (id == 0 || (at != ids.end() && *at == id)) {
                keyError(last, kMifErrConflict);
                return;
            }
            ids.insert(at, id);
        } while (MifMatchComma()->matched);
        // An accepted list has at least one id, so non-empty keys mean an earlier Key statement.
        // Testing after the loop lets the second list be consumed first; the first one stays in
        // force.
        if (!group.keys.empty()) {
            keyError(last, kMifErrDuplicate);
            return;
        }
        group.keys = std::move(ids);
    });
}
