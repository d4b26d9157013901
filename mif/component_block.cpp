// The component block: its header, the blocks and statements of its body, and the end checks.
#include "block_common.h"
#include "block_parsers.h"

namespace {

// One statement or block of the component body; false when none begins here.
bool parseComponentBodyItem(MifComponent& component) {
    const MifKeywordSlots& kw = MifKeywords();
    // Inner block parsers leave their own subject set (MifParseEnum sets Enum), so it is put back
    // before each item; otherwise a message raised here could carry the previous block's subject.
    MifSetBlockSubject(MifBlockSubject::Component);
    MifMatchEntry current = MifCurrentEntry();
    if (current.type != kMifTokKeyword) return false;
    if (current.value == kw.description)
        return MifParseTextStatement(&MifParseDescription, &component.description);
    if (current.value == kw.pragma) return MifParseTextStatement(&MifParsePragma, &component.pragma);
    if (current.value != kw.start) return false;
    // Start and the block word are matched as a pair, so a pair that fails leaves Start in place
    // for the next try, and for the caller's error report when none fits.
    if (MifMatchTokens("KK", kw.start, kw.enumeration)->matched) {
        MifParseEnum(nullptr, 0, nullptr);
        return true;
    }
    if (MifMatchTokens("KK", kw.start, kw.path)->matched) {
        MifParsePath();
        return true;
    }
    if (MifMatchTokens("KK", kw.start, kw.group)->matched) {
        MifParseGroup();
        return true;
    }
    if (MifMatchTokens("KK", kw.start, kw.table)->matched) {
        MifParseTable();
        return true;
    }
    return false;
}

// Gives at most one message, placed at the Component word of End Component. Groups 2 and 3 without
// templates bring the warning, since no group has id 1; once a template is counted, that id is not
// looked at.
void endChecks(const MifMatchEntry& at) {
    const MifModel& model = MifCurrentModel();
    if (model.countGroups() == 0) {
        MifBlockError(at, kMifErrNoGroups);
    } else if (model.countTemplates() == 0) {
        if (model.findGroup(1) == nullptr)
            MifBlockMessage(at, kMifSeverityWarning, kMifErrComponentIdGroup);
    } else {
        MifBlockMessage(at, kMifSeverityInfo, kMifErrUnusedTemplate);
    }
}

}  // namespace

void MifParseComponent() {
    MifGuardMemory(kMifSubjectComponent, kMifErrOutOfMemory, [] {
        const MifKeywordSlots& kw = MifKeywords();
        MifModel& model = MifCurrentModel();
        MifSetBlockSubject(MifBlockSubject::Component);
        MifMatch* header = MifParseHeader("L", kw.name);
        if (!header->matched) return;
        model.component.name = MifEntryString(*MifHeaderValue(header, 0));

        // Items may come in any order and number; the first token that begins none ends the loop
        // and should be End Component.
        while (parseComponentBodyItem(model.component)) {
        }
        MifSetBlockSubject(MifBlockSubject::Component);
        MifMatch* end = MifMatchTokens("KK", kw.end, kw.component);
        if (end->matched) {
            endChecks(end->entries[1]);
            return;
        }
        // After Start the unknown block word is blamed, so the cursor moves on to it; otherwise
        // the token itself is.
        MifMatchEntry current = MifCurrentEntry();
        if (MifIsKeyword(current, kw.start))
            MifBlockError(MifNextEntry(), kMifErrExpectingBlock);
        else
            MifBlockError(current, kMifErrExpectingStatement);
        MifSkipToTokens("KK", kw.end, kw.component);
    });
}
