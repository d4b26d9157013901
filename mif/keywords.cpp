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

}  // namespace

void MifNormaliseWord(char* word, std::size_t length)
{
    if (length == 0) {
        return;
    }
    if (word[0] >= 'a' && word[0] <= 'z') {
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    }
    for (std::size_t i = 1; i < length; ++i) {
        const char c = word[i];
        if (c >= 'A' && c <= 'Z') {
            word[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
}

void MifNormaliseWord(std::string& word) { MifNormaliseWord(word.data(), word.size()); }

namespace {

// The table's entries grouped by text length, each group in table order.
struct LengthIndex {
    std::array<uint8_t, 13> first{};  // first entry of each length in `order`
    std::array<uint8_t, 30> order{};
};

constexpr LengthIndex makeLengthIndex()
{
    LengthIndex index;
    std::size_t n = 0;
    for (std::size_t length = 0; length <= 11; ++length) {
        index.first[length] = static_cast<uint8_t>(n);
        for (std::size_t i = 0; i < kKeywords.size(); ++i) {
            if (kKeywords[i].text.size() == length) {
                index.order[n++] = static_cast<uint8_t>(i);
            }
        }
    }
    index.first[12] = static_cast<uint8_t>(n);
    return index;
}

constexpr LengthIndex kByLength = makeLengthIndex();

}  // namespace

MifKeywordId MifKeywordIdOf(std::string_view normalisedWord)
{
    const std::size_t length = normalisedWord.size();
    if (length < 2 || length > 11) {
        return 0;
    }
    for (std::size_t i = kByLength.first[length]; i < kByLength.first[length + 1]; ++i) {
        const Keyword& k = kKeywords[kByLength.order[i]];
        if (k.text[0] == normalisedWord[0] && k.text == normalisedWord) {
            return k.id;
        }
    }
    return 0;
}

MifKeywordId MifLookupKeyword(char* word, std::size_t length)
{
    MifNormaliseWord(word, length);
    return MifKeywordIdOf(std::string_view(word, length));
}

MifKeywordId MifLookupKeyword(std::string& word) { return MifLookupKeyword(word.data(), word.size()); }
