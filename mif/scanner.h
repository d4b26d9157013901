// The MIF scanner: cuts the source text into lexemes (characters, words, literals, numbers, the
// end), drops comments, white space and carriage returns, resolves escapes, and reports bad
// characters into the message listing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The library's length-prefixed string: its length and its bytes, no terminator.
using MifCountedString = std::string;

enum MifLexemeKind : uint32_t {
    kMifLexCharacter = 1,
    kMifLexWord = 2,
    kMifLexLiteral = 3,
    kMifLexNumber = 4,
    kMifLexEnd = 5,
};

inline constexpr uint32_t kMifMaxLexemeText = 508;

// A lexeme's text: at most 508 characters and a NUL, in place.
class MifLexemeText {
public:
    static constexpr std::size_t kCapacity = kMifMaxLexemeText;

    std::size_t size() const { return length_; }
    bool empty() const { return length_ == 0; }
    const char* data() const { return bytes_; }
    char* data() { return bytes_; }
    char operator[](std::size_t i) const { return bytes_[i]; }
    std::string_view view() const { return std::string_view(bytes_, length_); }
    operator std::string_view() const { return view(); }

    void clear() { set(0); }
    void push_back(char c)
    {
        if (length_ < kCapacity) {
            bytes_[length_] = c;
            set(length_ + 1);
        }
    }
    void append(const char* text, std::size_t n)
    {
        n = n < kCapacity - length_ ? n : kCapacity - length_;
        std::memcpy(bytes_ + length_, text, n);
        set(length_ + n);
    }
    void assign(const char* text, std::size_t n)
    {
        length_ = 0;
        append(text, n);
    }
    // The text is now the first n characters written into data() (n at most 508).
    void setSize(std::size_t n) { set(n < kCapacity ? n : kCapacity); }

private:
    void set(std::size_t length)
    {
        length_ = length;
        bytes_[length] = '\0';
    }

    char bytes_[kCapacity + 1] = {};
    std::size_t length_ = 0;
};

struct MifLexeme {
    uint32_t line = 0;
    uint32_t column = 0;  // of the first character (a literal's opening quote)
    MifLexemeKind kind = kMifLexEnd;
    MifLexemeText text;
};

// Opens the source as a plain read-only paged file of any length: 0, or 1.
int MifOpenSource(const std::string& path);
// The next character (0 to 255, CR skipped) or -1 at the end or with no source open.
// A page that cannot be read reports FATAL 4900, which ends the pass.
int MifReadSourceChar();
// Steps back one character, and further back over carriage returns.
void MifUnreadSourceChar();
void MifCloseSource();

// State 0, line 0, column 0; called at the start of every compile.
void MifResetScanner();
// The next lexeme; the reference stays valid until the next call. The token writer normalises
// an identifier's text in place before it stores it.
MifLexeme& MifScanLexeme();

// 0 when both have the same length and bytes; non-zero otherwise; 0xFFFF when either is missing.
uint32_t MifCompareCountedStrings(const MifCountedString* a, const MifCountedString* b);
MifCountedString* MifSetCountedString(MifCountedString* destination, std::string_view text);
// length + 4, or 0 for a missing string.
uint32_t MifCountedStringSize(const MifCountedString* string);
