// The MIF keyword table, found by a slot table built at compile time, and the normalisation and
// look-up of words.
#include "keywords.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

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

// Words are compared as two pieces of `width` bytes each, one at the start and one at the end of
// the word, where width is the largest of 2, 4 and 8 that the word's length allows: the pieces
// cover the whole word, so two words of the same length are equal when both pieces are.
constexpr std::size_t pieceWidth(std::size_t length) { return length >= 8 ? 8 : length >= 4 ? 4 : 2; }

// The W bytes at p as a little-endian number.
template <std::size_t W>
constexpr uint64_t pieceAt(const char* p)
{
    uint64_t v = 0;
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        std::memcpy(&v, p, W);
        return v;
    }
    for (std::size_t i = 0; i < W; ++i) {
        v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    return v;
}

struct Pieces {
    uint64_t head = 0;
    uint64_t tail = 0;
};

template <std::size_t W>
constexpr Pieces piecesOf(const char* word, std::size_t length)
{
    return {pieceAt<W>(word), pieceAt<W>(word + length - W)};
}

constexpr Pieces piecesOf(const char* word, std::size_t length)
{
    switch (pieceWidth(length)) {
    case 8:
        return piecesOf<8>(word, length);
    case 4:
        return piecesOf<4>(word, length);
    default:
        return piecesOf<2>(word, length);
    }
}

// A keyword's pieces in lower case, and the case bit (0x20) of each of its letters: a word matches
// the keyword when its pieces, with those bits set, are equal to these. A word byte then equals the
// keyword's letter in either case, or its digit exactly, just as when both are normalised.
struct KeywordPieces {
    Pieces lower;
    Pieces caseBits;
};

constexpr KeywordPieces keywordPiecesOf(std::string_view text)
{
    std::array<char, kLongestKeyword> lower{};
    std::array<char, kLongestKeyword> caseBits{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        lower[i] = kLower[static_cast<unsigned char>(text[i])];
        caseBits[i] = lower[i] >= 'a' && lower[i] <= 'z' ? 0x20 : 0;
    }
    return {piecesOf(lower.data(), text.size()), piecesOf(caseBits.data(), text.size())};
}

constexpr std::array<KeywordPieces, kKeywords.size()> makeKeywordPieces()
{
    std::array<KeywordPieces, kKeywords.size()> pieces{};
    for (std::size_t i = 0; i < kKeywords.size(); ++i) {
        pieces[i] = keywordPiecesOf(kKeywords[i].text);
    }
    return pieces;
}

constexpr std::array<KeywordPieces, kKeywords.size()> kKeywordPieces = makeKeywordPieces();

constexpr bool onlyLettersAndDigits()
{
    for (const Keyword& k : kKeywords) {
        for (char c : k.text) {
            const char lower = kLower[static_cast<unsigned char>(c)];
            if (!((lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9'))) {
                return false;
            }
        }
    }
    return true;
}
static_assert(onlyLettersAndDigits(), "keywords are compared as letters in either case and digits");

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
    // The word is compared as normalisation would leave it: first and last character for the slot,
    // then the whole word against the keyword in either case.
    const char first = kUpper[static_cast<unsigned char>(word.front())];
    const uint8_t slot = kSlotTable.slots[slotOf(word.size(), first, kLower[static_cast<unsigned char>(word.back())])];
    if (slot == 0 || kKeywords[slot - 1u].text.size() != word.size()) {
        return 0;
    }
    const Pieces pieces = piecesOf(word.data(), word.size());
    const KeywordPieces& k = kKeywordPieces[slot - 1u];
    const bool same = (pieces.head | k.caseBits.head) == k.lower.head && (pieces.tail | k.caseBits.tail) == k.lower.tail;
    return same ? kKeywords[slot - 1u].id : 0;
}

MifKeywordId MifLookupKeyword(char* word, std::size_t length)
{
    MifNormaliseWord(word, length);
    return MifKeywordIdOf(std::string_view(word, length));
}

MifKeywordId MifLookupKeyword(std::string& word) { return MifLookupKeyword(word.data(), word.size()); }
