// A text the engine keeps, handed out by value so that two threads reading it never share a copy.
#pragma once

#include <cstdint>
#include <string>

class DteTextHolder {
public:
    DteTextHolder() = default;
    explicit DteTextHolder(const char* text);

    // The text's length with its terminating zero; 0 when the holder is empty.
    std::uint32_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    // A copy of the text (empty when the holder is empty).
    std::string GetText() const { return text_; }
    // The holder's own text; stable while the holder lives (it never changes after it is made).
    const char* text() const { return length_ == 0 ? nullptr : text_.c_str(); }

private:
    std::string text_;
    std::uint32_t length_ = 0;
};
