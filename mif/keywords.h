// The MIF keyword table and the normalisation of words (first letter upper case, the rest lower).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using MifKeywordId = uint16_t;

enum : MifKeywordId {
    kMifKwAccess = 1,
    kMifKwAttribute = 2,
    kMifKwClass = 3,
    kMifKwComment = 4,
    kMifKwComponent = 5,
    kMifKwDescription = 6,
    kMifKwPragma = 7,
    kMifKwEnd = 8,
    kMifKwEnumeration = 9,
    kMifKwEnv = 10,
    kMifKwGroup = 11,
    kMifKwId = 12,
    kMifKwKey = 13,
    kMifKwLanguage = 14,
    kMifKwName = 15,
    kMifKwPath = 16,
    kMifKwStart = 17,
    kMifKwStorage = 18,
    kMifKwTable = 19,
    kMifKwType = 20,
    kMifKwValue = 21,
    kMifKwDos = 1001,
    kMifKwMacos = 1002,
    kMifKwOs2 = 1003,
    kMifKwUnix = 1004,
    kMifKwWin16 = 1005,
    kMifKwWin32 = 1006,
};

// Normalises word in place, then gives the id of the first table entry equal to it, or 0.
MifKeywordId MifLookupKeyword(std::string& word);
MifKeywordId MifLookupKeyword(char* word, std::size_t length);
// The id of the keyword the word is once normalised, or 0; the word itself is left as it is.
MifKeywordId MifKeywordIdOfWord(std::string_view word);
// The id of an already normalised word, or 0.
MifKeywordId MifKeywordIdOf(std::string_view normalisedWord);
// Normalises word in place.
void MifNormaliseWord(std::string& word);
void MifNormaliseWord(char* word, std::size_t length);
