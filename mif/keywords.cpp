#include "keywords.h"

#include <array>

namespace {

struct Keyword {
    std::string_view text;
    MifKeywordId id;
};

constexpr std::array<Keyword, 30> kKeywords = {{
    {"Access", kMifKwAccess},
    {"Attrib", kMifKwAttribute},
    {"Attribute", kMifKwAttribute},
    {"Class", kMifKwClass},
    {"Comment", kMifKwComment},
    {"Component", kMifKwComponent},
    {"Description", kMifKwDescription},
    {"Pragma", kMifKwPragma},
    {"End", kMifKwEnd},
    {"Enum", kMifKwEnumeration},
    {"Enumeration", kMifKwEnumeration},
    {"Env", kMifKwEnv},
    {"Group", kMifKwGroup},
    {"Id", kMifKwId},
    {"Key", kMifKwKey},
    {"Language", kMifKwLanguage},
    {"Name", kMifKwName},
    {"Paths", kMifKwPath},
    {"Path", kMifKwPath},
    {"Start", kMifKwStart},
    {"Storage", kMifKwStorage},
    {"Table", kMifKwTable},
    {"Type", kMifKwType},
    {"Value", kMifKwValue},
    {"Dos", kMifKwDos},
    {"Macos", kMifKwMacos},
    {"Os2", kMifKwOs2},
    {"Unix", kMifKwUnix},
    {"Win16", kMifKwWin16},
    {"Win32", kMifKwWin32},
}};

// The case tables of normalisation: the first character goes to upper case, the others to lower.
constexpr std::array<char, 256> makeCaseTable(bool upper)
{
    std::array<char, 256> t{};
    for (std::size_t c = 0; c < 256; ++c) {
        t[c] = static_cast<char>(c);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        const char other = static_cast<char>(c - 'a' + 'A');
        if (upper) {
            t[static_cast<unsigned char>(c)] = other;
        } else {
            t[static_cast<unsigned char>(other)] = c;
        }
    }
    return t;
}

constexpr std::array<char, 256> kUpper = makeCaseTable(true);
constexpr std::array<char, 256> kLower = makeCaseTable(false);

constexpr std::size_t kShortestKeyword = 2;
constexpr std::size_t kLongestKeyword = 11;

// The keywords in a table keyed by length, first and last character, where each keyword has a
// slot of its own: a slot holds a table index + 1, or 0 when empty.
constexpr std::size_t kSlots = 64;

constexpr std::size_t slotOf(std::size_t length, char first, char last)
{
    return (length * 27u + static_cast<unsigned char>(first) + static_cast<unsigned char>(last)) % kSlots;
}

constexpr std::size_t slotOf(std::string_view word) { return slotOf(word.size(), word.front(), word.back()); }

struct SlotTable {
    std::array<uint8_t, kSlots> slots{};
    bool distinct = true;  // no two keywords share a slot
};

constexpr SlotTable makeSlots()
{
    SlotTable t;
    for (std::size_t i = 0; i < kKeywords.size(); ++i) {
        uint8_t& slot = t.slots[slotOf(kKeywords[i].text)];
        t.distinct = t.distinct && slot == 0;
        slot = static_cast<uint8_t>(i + 1);
    }
    return t;
}

constexpr SlotTable kSlotTable = makeSlots();
static_assert(kSlotTable.distinct, "each keyword needs a slot of its own");

constexpr bool lengthsInRange()
{
    for (const Keyword& k : kKeywords) {
        if (k.text.size() < kShortestKeyword || k.text.size() > kLongestKeyword) {
            return false;
        }
    }
    return true;
}
static_assert(lengthsInRange(), "every keyword is 2 to 11 characters long");

}  // namespace

void MifNormaliseWord(char* word, std::size_t length)
{
    if (length == 0) {
        return;
    }
    word[0] = kUpper[static_cast<unsigned char>(word[0])];
    for (std::size_t i = 1; i < length; ++i) {
        word[i] = kLower[static_cast<unsigned char>(word[i])];
    }
}

void MifNormaliseWord(std::string& word) { MifNormaliseWord(word.data(), word.size()); }

MifKeywordId MifKeywordIdOf(std::string_view normalisedWord)
{
    if (normalisedWord.size() < kShortestKeyword || normalisedWord.size() > kLongestKeyword) {
        return 0;
    }
    // Keyword texts differ from each other, so the entry in the word's slot is the only candidate.
    const uint8_t slot = kSlotTable.slots[slotOf(normalisedWord)];
    if (slot == 0) {
        return 0;
    }
    const Keyword& k = kKeywords[slot - 1u];
    return k.text == normalisedWord ? k.id : 0;
}

MifKeywordId MifKeywordIdOfWord(std::string_view word)
{
    if (word.size() < kShortestKeyword || word.size() > kLongestKeyword) {
        return 0;
    }
    // The word is compared as normalisation would leave it, character by character.
    const char first = kUpper[static_cast<unsigned char>(word.front())];
    const uint8_t slot = kSlotTable.slots[slotOf(word.size(), first, kLower[static_cast<unsigned char>(word.back())])];
    if (slot == 0) {
        return 0;
    }
    const Keyword& k = kKeywords[slot - 1u];
    if (k.text.size() != word.size() || k.text[0] != first) {
        return 0;
    }
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (kLower[static_cast<unsigned char>(word[i])] != k.text[i]) {
            return 0;
        }
    }
    return k.id;
}

MifKeywordId MifLookupKeyword(char* word, std::size_t length)
{
    MifNormaliseWord(word, length);
    return MifKeywordIdOf(std::string_view(word, length));
}

MifKeywordId MifLookupKeyword(std::string& word) { return MifLookupKeyword(word.data(), word.size()); }
