// Path blocks: where the instrumentation of an attribute lives, per operating environment.
// Blocks of one name add environments to one path.
#include <cstring>

#include "block_common.h"
#include "block_parsers.h"

namespace {

// The ids from here to kLastEnvironment count as one unbroken range: an id minus 1001 is its index
// in a path's environments, so 1003 uses index 2 and is stored with number 3.
constexpr MifKeywordId kFirstEnvironment = 1001;
constexpr MifKeywordId kLastEnvironment = 1006;

// One environment line after its keyword and '='; the error number, or 0.
std::uint16_t parseEnvironmentLine(MifPath& path, const MifMatchEntry& keyword,
                                   MifMatchEntry& at) {
    at = keyword;
    if (keyword.value < kFirstEnvironment || keyword.value > kLastEnvironment)
        return kMifErrExpectingEnvironment;
    std::uint32_t number = keyword.value - 1000;
    MifPathEnvironment& slot = path.environments[number - 1];
    // A zero id marks a free slot. Slots filled by earlier blocks of the same name count too, so
    // repeating an environment in a later block is also a conflict.
    if (slot.id != 0) return kMifErrConflict;
    if (MifMatchLiteral(nullptr)->matched) {
        // From here an error points at the literal instead of the keyword.
        at = MifPatternMatch()->entries[0];
        std::string file = MifEntryString(at);
        if (file.empty()) return kMifErrIllegalValue;
        slot = {number, 1, std::move(file)};
        return 0;
    }
    if (MifMatchIdentifier("Direct-interface")->matched) {
        slot = {number, 2, std::nullopt};
        return 0;
    }
    at = MifCurrentEntry();
    return kMifErrExpectingValue;
}

// The statement that stands where End Path should: its error number and place.
std::uint16_t badPathEnd(MifMatchEntry& at) {
    const MifKeywordSlots& kw = MifKeywords();
    at = MifCurrentEntry();
    if (at.type == kMifTokIdentifier) {
        MifMatch* m = MifMatchTokens("IC", nullptr, '=');
        if (m->matched) {
            at = MifCurrentEntry();
            return kMifErrExpectingLiteral;
        }
        // With '=' missing, the error goes to the token after the identifier if the match recorded
        // one, else to the identifier itself.
        at = m->entries[m->count > 1 ? 1 : 0];
        return kMifErrExpectingEquals;
    }
    // The caller has already tried End Path, so an End seen here lacks its Path.
    if (MifIsKeyword(at, kw.end)) return kMifErrExpectingEnd;
    return kMifErrExpectingStatement;
}

}  // namespace

// A null environmentName asks only whether the path exists, as table rows do; an unknown
// environment name gives 0, just like an empty slot.
int MifPathExists(const std::string& name, const char* environmentName) {
    const MifPath* path = MifCurrentModel().findPath(name);
    if (path == nullptr) return 0;
    if (environmentName == nullptr) return 1;
    for (MifKeywordId id = kFirstEnvironment; id <= kLastEnvironment; ++id) {
        const char* known = MifEnvironmentName(id);
        if (known != nullptr && std::strcmp(known, environmentName) == 0)
            return path->environments[id - kFirstEnvironment].id != 0 ? 1 : 0;
    }
    return 0;
}

void MifParsePath() {
    MifGuardMemory(kMifSubjectPath, kMifErrOutOfMemory, [] {
        const MifKeywordSlots& kw = MifKeywords();
        MifModel& model = MifCurrentModel();
        MifSetBlockSubject(MifBlockSubject::Path);
        MifMatch* header = MifParseHeader("L", kw.name);
        if (!header->matched) return;
        std::string name = MifEntryString(*MifHeaderValue(header, 0));

        MifPath* path = model.findPath(name);
        MifPath* created = nullptr;
        if (path == nullptr) path = created = &model.appendPath(std::move(name));
        // A copy by value, taken before any line is read: if an earlier block filled slot 0 and
        // this one fills slot 1 and then fails, restoring it keeps slot 0 and clears slot 1.
        const auto earlier = path->environments;

        bool gaveLine = false;
        // Takes any keyword followed by '='; parseEnvironmentLine refuses those outside the
        // environment range.
        while (MifMatchTokens("KC", 0, '=')->matched) {
            MifMatchEntry keyword = MifPatternMatch()->entries[0];
            gaveLine = true;
            MifMatchEntry at;
            std::uint16_t error = parseEnvironmentLine(*path, keyword, at);
            if (error != 0) {
                MifBlockError(at, error);
                MifSkipToTokens("KK", kw.end, kw.path);
                // Only a path that this block made goes; a continued one loses just this block's
                // lines.
                if (created != nullptr)
                    model.dropPath(created);
                else
                    path->environments = earlier;
                return;
            }
        }

        MifMatch* end = MifMatchTokens("KK", kw.end, kw.path);
        if (end->matched) {
            // An empty block is reported at its closing Path keyword, but the path stays in the
            // model.
            if (!gaveLine) MifBlockError(end->entries[1], kMifErrMissingStatements);
            return;
        }
        MifMatchEntry at;
        // Unlike a bad environment line, a bad ending undoes nothing: the lines already read stay.
        std::uint16_t error = badPathEnd(at);
        MifBlockError(at, error);
        MifSkipToTokens("KK", kw.end, kw.path);
    });
}
